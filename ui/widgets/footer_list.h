#pragma once
// A list with an optional line under its entries, inside its frame: what the list cannot show as
// entries (how many files wait beyond it, which files of the folder it leaves out). The line
// takes its room from the entries only while it has a text, so the list's own geometry stays
// what the layout gives it. The line is fitted to the width (FittedLabel forms, longest first);
// its tooltip says more, and a click on it is passed on (footerClicked).

#include <QListWidget>

class FittedLabel;

class FooterList : public QListWidget {
    Q_OBJECT
  public:
    explicit FooterList(QWidget* parent = nullptr);

    // No forms: no line.
    void setFooter(const QStringList& forms, const QString& toolTip = QString());
    const FittedLabel& footer() const { return *footer_; }
    // The height the line takes when shown, in pixels.
    int footerHeight() const;

  signals:
    void footerClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeFooter();

    FittedLabel* footer_;
};
