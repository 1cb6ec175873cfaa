#pragma once
// The worker processes of one check run (tessarine-worker, worker_protocol.h). Each checks one
// archive at a time and holds the next one it is given, so that it never waits for the run
// between two archives. Once the run's stop is requested no worker begins another archive: each
// one held comes back unchecked (the workers see the stop themselves, however busy the run is
// meanwhile). A worker that dies gives its archive the result code -5 and one past the time limit
// is killed with -6; a fresh worker takes its place and the archive it held, unless the run has
// been stopped. Once the stop "now" is requested as well, the archives being checked are given
// up: their workers are killed and every archive they had comes back unchecked. Used from one
// thread; nothing is left running once the pool is destroyed.

#include "app/settings.h"
#include "check/archiver.h"
#include "check/file_identity.h"
#include "check/worker_protocol.h"
#include <QString>
#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <stop_token>
#include <vector>

// The program's own result codes of a worker that failed its archive.
inline constexpr int16_t kWorkerDied = -5;
inline constexpr int16_t kOverTimeLimit = -6;

struct PoolOptions {
    QString workerPath; // the worker executable; empty: tessarine-worker beside the libraries
    // The libraries the workers load: those the run's own detection loaded (libraryFiles()).
    LibraryFiles libraries = kNoLibraryFiles;
    int jobs = 0;    // workers at most; 0: the cores this process may run on
    int threads = 0; // threads the libraries may use in all; 0: the cores likewise
    std::chrono::milliseconds timeLimit = std::chrono::seconds(600); // per archive; 0: none
    uint64_t memoryLimit = uint64_t(1) << 30;                        // bytes per worker; 0: none
    bool reports = true;      // each archive's library report comes with its result
    bool everyMember = false; // and gives every member's fate (tessarine-check --members)
};

// The options the settings give: Jobs, and Check_Limit (a time below 0 is the default).
PoolOptions poolOptions(const Settings& settings);

// The worker executable a pool with these options starts.
QString workerExecutable(const PoolOptions& options);

// Why no worker can be started from the file at `path`. Without workers a run checks nothing,
// and each archive would fail as if its library had died: the run must not start.
enum class WorkerFault { None, Missing, NotExecutable };
WorkerFault workerFault(const QString& path);

// The cores this process may run on (its affinity mask), at least 1.
int availableCores();
// The threads each of `busy` archives being checked may use, `threads` in all: one each while
// archives wait to be handed out (no core idles and none is shared, and a small archive's test
// starts no threads it would not use); once none waits, all of them, shared out evenly, so the
// last archives of a run, or the one archive of a run, use the cores the finished ones left. An
// archive held behind another is not waiting: it begins in a worker that is busy already.
std::vector<int> threadShares(int threads, int busy, bool waiting);
// The most workers a run starts however many are asked for: beyond a few a core they would only
// share the cores, and each takes its own memory.
inline constexpr int kWorkersPerCore = 4;
int maxWorkers();
// The number of workers for a run over `archives` archives: the jobs asked for (or the cores),
// never more than the archives or maxWorkers(), at least 1.
int workerCount(int jobs, qsizetype archives);

class WorkerPool {
  public:
    struct Event {
        // Dropped: the archive was given back unchecked, the stop having come before it began.
        enum Kind { Line, Busy, Done, Dropped } kind;
        int entry;                           // the archive's place in the run
        QString text;                        // Line, Busy
        int16_t code = 0;                    // Done
        QByteArray report;                   // Done: the library's report, when one was asked for
        std::optional<FileIdentity> checked; // Done: the file the check read
        double seconds = 0; // Done: how long the archive's check took (a busy box's time aside)
    };

    // Starts `workers` worker processes with the settings' formats; `stop` is the run's, `now`
    // its stop without waiting for the archives being checked.
    WorkerPool(const PoolOptions& options, const Settings& settings, int workers,
               std::stop_token stop = {}, std::stop_token now = {});
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Whether a worker can take an archive now, `waiting` archives being still to hand out: one
    // is idle, or, while the waiting archives outnumber the workers, checks one of a MiB or less
    // and holds none. The pool keeps `waiting` to share out the threads.
    bool hasRoom(qsizetype waiting);
    // Hands the archive to the least busy worker (there must be room).
    void check(int entry, const QByteArray& path, int16_t depth);
    // Waits for the next event of any worker busy with an archive (there must be one).
    Event next();
    // Whether next() has an event at hand, without waiting.
    bool hasEvent() const { return !events_.empty(); }
    // The busy box entry's worker asked for has been closed: its check goes on.
    void busyClosed(int entry);
    // How many archives the workers are checking (those they hold besides not counted).
    int checking() const;

  private:
    struct Job {
        int entry;
        QByteArray frame; // its Check frame
        // The file as it was handed out: the one checked, for a worker that dies before it
        // can tell.
        std::optional<FileIdentity> handedOut;
    };
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::deque<Job> jobs; // the archive being checked first, then the one held
        worker::FrameBuffer input;
        std::chrono::steady_clock::time_point started; // of the archive being checked
        std::chrono::steady_clock::time_point deadline;
        std::chrono::steady_clock::time_point pausedAt; // waiting for the busy box since
        bool paused = false;
        int threadsFd = -1; // the write end of its threads descriptor
        int threads = 0;    // the budget it was last given
    };

    void spawn(Worker& w);
    // Sends the job's frame, the threads shared out anew before it (the job counted); false (the
    // worker failed) when the worker is not there to take it.
    bool send(Worker& w, const Job& job);
    // Reads what the worker sent; false once it has gone.
    bool receive(Worker& w);
    // The archive being checked fails with `code`; the worker is killed and a fresh one takes
    // the archive it held, if any.
    void fail(Worker& w, int16_t code);
    void startClock(Worker& w);
    // The size of the archive `w` checks, 0 when unknown or none.
    static uint64_t checkingSize(const Worker& w);
    // Gives the workers checking an archive their share of the threads (threadShares()).
    void shareThreads();
    // The stop without waiting: every worker with an archive is killed, its archives dropped.
    void giveUp();
    // Closes the pool's ends of a worker's descriptors.
    static void closeChannels(Worker& w);
    // The Done event of the archive `w` checks.
    static Event done(const Worker& w, int16_t code, QByteArray report,
                      std::optional<FileIdentity> checked);

    // Wakes the pool: makes its eventfd readable.
    struct SignalStop {
        int fd;
        void operator()() const;
    };
    // Tells the workers of the stop: closes the writing end of their stop pipe, once.
    struct CloseStop {
        std::atomic<int>* fd;
        void operator()() const;
    };

    PoolOptions options_;
    QByteArray setup_;
    std::vector<Worker> workers_;
    std::deque<Event> events_;
    qsizetype waiting_ = 0; // archives still to hand out, as the run last told, less those since
    std::stop_token stop_;
    // The reading end of a pipe each worker has as worker::kStopFd, and its writing end, which
    // only the pool holds: a worker can neither stop the others nor take a stop back.
    int stopFd_ = -1;
    std::atomic<int> stopWriteFd_{-1};
    LibraryFiles libraries_ = kNoLibraryFiles; // each worker has them as worker::kLibraryFd + f
    std::optional<std::stop_callback<CloseStop>> onStop_;
    std::stop_token now_;
    int nowFd_ = -1; // an eventfd of the pool's own that wakes next() for the stop now
    std::optional<std::stop_callback<SignalStop>> onNow_;
};
