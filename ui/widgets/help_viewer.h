#pragma once
// The program's help: TESSAR.HLP is an HTML file of ours with one anchor per help context number
// ("5000" main window, "6000" Exit ... "12000" About). WinHelp opens it in a help window of ours,
// one for the whole program, at its contents or at a topic. A missing file is reported by the
// help window itself.
//
// The help window is a top-level window of its own, owned by no other: a modal dialog blocks its
// own parent windows and their other children, and the help of a dialog must stay usable while
// the dialog is up. So it goes explicitly, by HELP_QUIT when the program closes.

#include <QWidget>

class QTextBrowser;

inline constexpr int HELP_CONTEXT = 1;  // show the topic of `context`
inline constexpr int HELP_QUIT = 2;     // close and destroy the help window
inline constexpr int HELP_CONTENTS = 3; // show the contents

// Opens the help window (first placed over `parent`'s window) at the contents for HELP_CONTENTS,
// at the topic of `context` for HELP_CONTEXT; HELP_QUIT closes it.
void WinHelp(QWidget* parent, int command, int context);

// <exe dir>/../share/tessarine/TESSAR.HLP
QString helpFilePath();

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    HelpWindow();

    // Shows `file` at the anchor `topic` ("" for the contents), or a notice when it is missing.
    void open(const QString& file, const QString& topic);

    QTextBrowser* browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
    QString file_;
};

// The help window WinHelp opened, or nullptr before the first call.
HelpWindow* currentHelpWindow();
