#pragma once
// lstExec, the log list: a list view over the log model. Appending a line must cost next to
// nothing while a run goes on, so the view has uniform item sizes and follows the newest line
// (selection and scrolling) at most about every 16 ms, and at once on flush().
//
// Uniform sizes alone give every line the size of one sample line (whichever was last when the
// view laid itself out), so a line wider than the list was cut off at its edge with no way to
// scroll to the rest, or not, by chance. The one width is that of the widest line shown since
// the list was last emptied instead: the lines that may be the widest are measured as they come.

#include <QHash>
#include <QListView>
#include <QTimer>

class LogModel;
class WidestLineDelegate;

class LogList : public QListView {
    Q_OBJECT
  public:
    explicit LogList(LogModel& model, QWidget* parent = nullptr);
    // Selects and shows the newest line now (end of a run, and before reading the view in tests).
    void flush();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void follow();
    void measure(int first, int last);
    // The sum of the text's characters' advances, each measured once.
    int roughWidth(const QString& text);

    LogModel& model_;
    WidestLineDelegate* delegate_;
    QTimer followTimer_;
    QHash<char16_t, int> advances_;
    int widestRough_ = 0; // the largest rough width of the lines measured
};
