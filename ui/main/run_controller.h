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
    // Cancels and returns once the archives being checked are done and the run has ended;
    // events are handled meanwhile (the busy box may still have to be answered).
    void cancelAndWait();

  private:
    class Host;
    const Settings& settings_;
    LibraryFiles libraries_;
    QString workerPath_;
    std::unique_ptr<Host> host_;
    std::jthread thread_; // its stop request is the run's one stop flag
    bool running_ = false;
};
