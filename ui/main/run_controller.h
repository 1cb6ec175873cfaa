#pragma once
// Runs the check run driver on a thread of its own for the window (the archives themselves are
// checked in worker processes). The window's side of the run (the host) lives on the
// user-interface thread: the run's log lines, scroll requests and verdicts are posted to it in
// run order, and the busy message box is shown there while the run waits for it. Nothing touches
// a widget from the run's thread.

#include "check/check_run.h"
#include <QObject>
#include <functional>
#include <memory>
#include <thread>

class LogModel;
class Prompter;
class RunReport;
class QListWidget;
class QProgressBar;
class QWidget;

// What the run shows: the execution list, the log, the results, the progress bar, and where
// message boxes go.
struct RunView {
    QListWidget& entries;
    LogModel& log;
    RunReport& report;
    QProgressBar& progress;
    QWidget& window;
    Prompter& prompter;
    // After a round: appends the entries waiting beyond the list's limit and returns them.
    std::function<QStringList()> nextEntries;
};

class RunController : public QObject {
    Q_OBJECT
  public:
    // `libraries`: what the worker processes load (libraryFiles()); `workerPath`: their
    // executable (empty: the default).
    RunController(const Settings& settings, const LibraryFiles& libraries,
                  const QString& workerPath, RunView view);
    ~RunController() override;

    // Starts a run over the entries; `finished` runs on the user-interface thread after the
    // driver's last line has been shown, with what the run came to.
    void start(const QStringList& entries, int16_t depth,
               std::function<void(const RunCounts&)> finished);
    bool running() const { return running_; }
    // btnCancel: no further archive is started, also when clicked before the run's thread has
    // begun; those being checked finish.
    void cancel();
    bool cancelled() const { return running_ && thread_.get_stop_token().stop_requested(); }
    // btnCancel again: cancels, and the archives being checked are given up unchecked at once (a
    // move under way is finished).
    void stopNow();
    bool stoppingNow() const { return running_ && now_.stop_requested(); }
    // How many archives the workers are checking, as the run last told.
    int beingChecked() const { return beingChecked_; }
    // Cancels and returns once the archives being checked are done and the run has ended;
    // events are handled meanwhile (the busy box may still have to be answered).
    void cancelAndWait();

  signals:
    // The number of archives being checked changed (beingChecked()).
    void beingCheckedChanged(int archives);

  private:
    class Host;
    const Settings& settings_;
    LibraryFiles libraries_;
    QString workerPath_;
    std::unique_ptr<Host> host_;
    std::jthread thread_;  // its stop request is the run's one stop flag
    std::stop_source now_; // a run's own, as the thread's is
    bool running_ = false;
    int beingChecked_ = 0;
};
