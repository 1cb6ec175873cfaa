#pragma once
// The worker processes of one check run (tessarine-worker, worker_protocol.h). Each checks one
// archive at a time. A worker that dies gives its archive the result code -5 and one past the
// time limit is killed with -6; either way a fresh worker takes its place when there is more to
// check. Used from one thread; nothing is left running once the pool is destroyed.

#include "app/settings.h"
#include "check/worker_protocol.h"
#include <QString>
#include <chrono>
#include <deque>
#include <vector>

// The program's own result codes of a worker that failed its archive.
inline constexpr int16_t kWorkerDied = -5;
inline constexpr int16_t kOverTimeLimit = -6;

struct PoolOptions {
    QString workerPath;    // the worker executable; empty: tessarine-worker beside the libraries
    QString libraryFolder; // where the workers load the libraries from; empty: SysDir_Get()
    int jobs = 0;          // workers at most; 0: the cores this process may run on
    std::chrono::milliseconds timeLimit = std::chrono::seconds(600); // per archive; 0: none
    uint64_t memoryLimit = uint64_t(1) << 30;                        // bytes per worker; 0: none
};

// The options the settings give: Jobs, and Check_Limit (a time below 0 is the default).
PoolOptions poolOptions(const Settings& settings);

// The cores this process may run on (its affinity mask), at least 1.
int availableCores();
// The number of workers for a run over `archives` archives: the jobs asked for (or the cores),
// never more than the archives, at least 1.
int workerCount(int jobs, qsizetype archives);

class WorkerPool {
  public:
    struct Event {
        enum Kind { Line, Busy, Done } kind;
        int entry;        // the archive's place in the run
        QString text;     // Line, Busy
        int16_t code = 0; // Done
    };

    // Starts `workers` worker processes with the settings' formats.
    WorkerPool(const PoolOptions& options, const Settings& settings, int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    bool hasIdleWorker() const;
    // Hands the archive to an idle worker (there must be one).
    void check(int entry, const QByteArray& path, int16_t depth);
    // Waits for the next event of any worker busy with an archive (there must be one).
    Event next();
    // Whether next() has an event at hand, without waiting.
    bool hasEvent() const { return !events_.empty(); }
    // The busy box entry's worker asked for has been closed: its check goes on.
    void busyClosed(int entry);

  private:
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        int entry = -1; // the archive being checked, -1 idle
        worker::FrameBuffer input;
        std::chrono::steady_clock::time_point deadline;
        std::chrono::steady_clock::time_point pausedAt; // waiting for the busy box since
        bool paused = false;
    };

    void spawn(Worker& w);
    // Ends the worker's process (killed first when `kill`) and frees its slot.
    void retire(Worker& w, bool kill);
    // Reads what the worker sent; false once it has gone.
    bool receive(Worker& w);
    void fail(Worker& w, int16_t code, bool kill);

    PoolOptions options_;
    QByteArray setup_;
    std::vector<Worker> workers_;
    std::deque<Event> events_;
};
