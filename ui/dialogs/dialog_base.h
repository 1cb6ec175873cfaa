#pragma once
// What the three dialogs share. A dialog is loaded by constructing it (its one-time set-up runs in
// the constructor, position keys included), shown modally by the main window with showModal(),
// hidden (not destroyed) by its own buttons, and unloaded by destroying it: the destructor writes
// its position keys to the store, but only when the dialog was shown at least once.
//
// F1 opens the dialog's help topic; Enter clicks the focused push button; Esc does nothing unless
// the dialog names a cancel button.

#include "app/window_keys.h"

#include <QDialog>
#include <QString>
#include <initializer_list>

class QPushButton;
class SettingsStore;
struct Settings;

class DialogBase : public QDialog {
    Q_OBJECT
  public:
    ~DialogBase() override;

    // The per-show set-up, then a modal show that returns when a button has hidden the dialog.
    void showModal();
    // The per-show set-up, then a show that does not block (what tests use instead of exec()).
    void showModeless();

    int helpContext() const { return helpContext_; }

  protected:
    DialogBase(SettingsStore& store, WindowKeys keys, int helpContext, QWidget* parent);

    // Runs each time the dialog is shown, before it becomes visible.
    virtual void perShowSetup() = 0;

    // Moves (and for a sizable dialog sizes) the window from its position keys.
    void restorePosition();
    // A fixed client area in twips.
    void setFixedClientTwips(int width, int height);
    // The client area in twips: the twips last set when the pixels still match them, so a
    // stored size comes back exactly.
    int clientWidthTwips() const;
    int clientHeightTwips() const;
    void setClientTwips(int width, int height);

    // Chains the tab order through the focusable controls, in their tab index order.
    static void setTabOrderChain(std::initializer_list<QWidget*> widgets);

    // The button Esc presses (none: Esc has no meaning).
    void setEscapeButton(QPushButton* button) { escapeButton_ = button; }

    void keyPressEvent(QKeyEvent* event) override;

  private:
    void writePosition();

    SettingsStore& store_;
    WindowKeys keys_;
    int helpContext_;
    QPushButton* escapeButton_ = nullptr;
    bool shownOnce_ = false;
    // Twips read from the store or last set, kept so a dialog that did not move writes them back
    // unchanged instead of drifting by the pixel rounding.
    int leftTwips_ = 0, topTwips_ = 0, widthTwips_ = 0, heightTwips_ = 0;
};
