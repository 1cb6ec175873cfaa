#include "check/worker_pool.h"

#include "check/archiver.h"
#include "util/file_name.h"
#include "util/file_system.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle worker may take to leave after its socket closed before it is killed.
constexpr auto kExitGrace = std::chrono::seconds(2);
// The archives a worker is given at once: the one it checks and the one it takes next.
constexpr size_t kJobsPerWorker = 2;
// Holding the next archive saves a worker the round trip to the run between two archives, a
// tenth of a millisecond or so, which counts beside the check of a small archive. Behind one of
// more than a MiB (a millisecond's check at the fastest) it saves nothing worth having, and the
// archive held is bound to that worker, though another may be free long before it.
constexpr uint64_t kHoldBehindAtMost = uint64_t(1) << 20;

void reap(pid_t pid, bool kill) {
    if (pid <= 0) return;
    if (kill) ::kill(pid, SIGKILL);
    const auto giveUp = Clock::now() + kExitGrace;
    for (;;) {
        const pid_t done = waitpid(pid, nullptr, kill ? 0 : WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return;
        if (done == 0 && Clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            kill = true;
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace

PoolOptions poolOptions(const Settings& settings) {
    PoolOptions options;
    options.jobs = std::max<int>(0, settings.Jobs);
    if (settings.Check_Limit >= 0) options.timeLimit = std::chrono::seconds(settings.Check_Limit);
    return options;
}

QString workerExecutable(const PoolOptions& options) {
    return options.workerPath.isEmpty() ? SysDir_Get() + QStringLiteral("/tessarine-worker")
                                        : options.workerPath;
}

WorkerFault workerFault(const QString& path) {
    if (!isFile(path)) return WorkerFault::Missing;
    if (::access(encodeFileName(path).constData(), X_OK) != 0) return WorkerFault::NotExecutable;
    return WorkerFault::None;
}

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int maxWorkers() {
    return kWorkersPerCore * availableCores();
}

int workerCount(int jobs, qsizetype archives) {
    const qsizetype wanted = std::min(jobs > 0 ? jobs : availableCores(), maxWorkers());
    return int(std::max<qsizetype>(1, std::min(wanted, archives)));
}

WorkerPool::WorkerPool(const PoolOptions& options, const Settings& settings, int workers,
                       std::stop_token stop, std::stop_token now)
    : options_(options), workers_(size_t(std::max(1, workers))), stop_(std::move(stop)),
      now_(std::move(now)) {
    // Above the numbers it takes in a worker, so that setting up one cannot overwrite another.
    if (int stop[2]; pipe2(stop, O_CLOEXEC) == 0) {
        stopFd_ = fcntl(stop[0], F_DUPFD_CLOEXEC, worker::kStopFd + 1);
        ::close(stop[0]);
        stopWriteFd_ = stop[1];
    }
    if (stopFd_ >= 0) onStop_.emplace(stop_, CloseStop{&stopWriteFd_});
    nowFd_ = eventfd(0, EFD_CLOEXEC);
    if (nowFd_ >= 0) onNow_.emplace(now_, SignalStop{nowFd_});
    // The pool's own copies of the libraries' descriptors, above every number a worker's take
    // (they are given to it last).
    for (int f = LZH; f <= CAB; ++f) {
        if (options_.libraries[f] >= 0)
            libraries_[f] =
                fcntl(options_.libraries[f], F_DUPFD_CLOEXEC, worker::kLibraryFd + kFormatCount);
    }
    options_.workerPath = workerExecutable(options_);
    worker::Setup setup;
    setup.memoryLimit = options_.memoryLimit;
    setup.formats = settings.formats;
    setup.nested = settings.nested;
    setup_ = worker::setupFrame(setup);
}

WorkerPool::~WorkerPool() {
    onStop_.reset(); // before their descriptors go
    onNow_.reset();
    // Close every socket first, so the idle workers leave together; a busy one is killed.
    for (Worker& w : workers_)
        closeChannels(w);
    for (Worker& w : workers_)
        reap(w.pid, !w.jobs.empty());
    CloseStop{&stopWriteFd_}();
    if (stopFd_ >= 0) ::close(stopFd_);
    if (nowFd_ >= 0) ::close(nowFd_);
    for (const int fd : libraries_)
        if (fd >= 0) ::close(fd);
}

void WorkerPool::SignalStop::operator()() const {
    const uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WorkerPool::CloseStop::operator()() const {
    if (const int end = fd->exchange(-1); end >= 0) ::close(end);
}

void WorkerPool::closeChannels(Worker& w) {
    if (w.fd >= 0) ::close(w.fd);
    if (w.threadsFd >= 0) ::close(w.threadsFd);
    w.fd = w.threadsFd = -1;
}

void WorkerPool::spawn(Worker& w) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    // The threads channel's reading end goes above the numbers it takes in the worker, so that
    // setting up one cannot overwrite another; its writing end never blocks the run. A socket,
    // not a pipe: writing to a worker that died and is not yet reaped must fail (MSG_NOSIGNAL),
    // not raise SIGPIPE in the run.
    int threads[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, threads) == 0) {
        const int moved = fcntl(threads[0], F_DUPFD_CLOEXEC, worker::kThreadsFd + 1);
        ::close(threads[0]);
        threads[0] = moved;
        fcntl(threads[1], F_SETFL, O_NONBLOCK);
    }
    // dup2 onto the same number would keep close-on-exec.
    if (sv[1] == worker::kSocketFd) {
        const int moved = fcntl(sv[1], F_DUPFD_CLOEXEC, worker::kSocketFd + 1);
        ::close(sv[1]);
        sv[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A worker reads nothing from the terminal and writes nothing where tessarine-check's report
    // may go; only standard error stays, for a message of the C library or a sanitizer.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], worker::kSocketFd);
    if (stopFd_ >= 0)
        posix_spawn_file_actions_adddup2(&actions, stopFd_, worker::kStopFd);
    else
        posix_spawn_file_actions_addclose(&actions, worker::kStopFd);
    if (threads[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, threads[0], worker::kThreadsFd);
    else
        posix_spawn_file_actions_addclose(&actions, worker::kThreadsFd);
    for (int f = LZH; f <= CAB; ++f) {
        if (libraries_[f] >= 0)
            posix_spawn_file_actions_adddup2(&actions, libraries_[f], worker::kLibraryFd + f);
        else
            posix_spawn_file_actions_addclose(&actions, worker::kLibraryFd + f);
    }
    const QByteArray path = encodeFileName(options_.workerPath);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sv[1]);
    if (threads[0] >= 0) ::close(threads[0]);
    w.fd = sv[0];
    w.threadsFd = threads[1];
    w.threads = 0;
    if (failed != 0) {
        closeChannels(w);
        return;
    }
    w.pid = pid;
    w.input = worker::FrameBuffer();
    if (!worker::sendAll(w.fd, setup_)) {
        closeChannels(w);
        reap(w.pid, true);
        w.pid = -1;
    }
}

uint64_t WorkerPool::checkingSize(const Worker& w) {
    return w.jobs.empty() || !w.jobs.front().handedOut ? 0 : w.jobs.front().handedOut->size;
}

void WorkerPool::startClock(Worker& w) {
    w.paused = false;
    w.started = Clock::now();
    w.deadline = w.started + options_.timeLimit;
}

WorkerPool::Event WorkerPool::done(const Worker& w, int16_t code, QByteArray report,
                                   std::optional<FileIdentity> checked) {
    const std::chrono::duration<double> took = Clock::now() - w.started;
    return Event{Event::Done, w.jobs.front().entry, {}, code, std::move(report),
                 checked,     took.count()};
}

bool WorkerPool::send(Worker& w, const Job& job) {
    if (w.pid < 0) spawn(w);
    if (w.pid < 0) return false;
    // The budget goes before the archive it is for, so the worker has it before it begins, a
    // fresh worker's first archive included.
    shareThreads();
    return worker::sendAll(w.fd, job.frame);
}

void WorkerPool::fail(Worker& w, int16_t code) {
    // A worker that cannot be started or reached fails its archives like a crash; each round
    // takes one archive, so this ends.
    for (;;) {
        events_.push_back(done(w, code, {}, w.jobs.front().handedOut));
        std::deque<Job> held = std::move(w.jobs);
        held.pop_front();
        closeChannels(w);
        reap(w.pid, true);
        w = Worker();
        // After a stop no archive is begun, in a fresh worker either.
        if (stop_.stop_requested()) {
            for (const Job& job : held)
                events_.push_back(Event{Event::Dropped, job.entry, {}, 0, {}, {}});
            return;
        }
        w.jobs = std::move(held);
        if (w.jobs.empty()) return;
        startClock(w);
        if (send(w, w.jobs.front())) return;
        code = kWorkerDied;
    }
}

bool WorkerPool::hasRoom(qsizetype waiting) {
    waiting_ = waiting;
    // Near the end of a run an archive held behind a long one would wait while other workers
    // stand idle, so the last ones go only to a worker that is free.
    const bool hold = waiting > qsizetype(workers_.size());
    return std::any_of(workers_.begin(), workers_.end(), [hold](const Worker& w) {
        return w.jobs.empty() ||
               (hold && w.jobs.size() < kJobsPerWorker && checkingSize(w) <= kHoldBehindAtMost);
    });
}

void WorkerPool::check(int entry, const QByteArray& path, int16_t depth) {
    // An archive held waits until the one before it is done: behind the smallest, which is likely
    // done first, not behind a large one that may take the rest of the run.
    const auto load = [](const Worker& w) { return std::pair(w.jobs.size(), checkingSize(w)); };
    Worker& w =
        *std::min_element(workers_.begin(), workers_.end(),
                          [&](const Worker& a, const Worker& b) { return load(a) < load(b); });
    w.jobs.push_back(Job{entry,
                         worker::FrameWriter(worker::Kind::Check)
                             .i16(depth)
                             .bytes(path)
                             .u32(worker::reportFlags(options_.reports, options_.everyMember))
                             .frame(),
                         identityOf(decodeFileName(path))});
    if (w.jobs.size() == 1) startClock(w);
    waiting_ = std::max<qsizetype>(0, waiting_ - 1);
    if (!send(w, w.jobs.back())) fail(w, kWorkerDied);
    shareThreads();
}

std::vector<int> threadShares(int threads, int busy, bool waiting) {
    if (busy <= 0) return {};
    if (waiting || threads <= busy) return std::vector<int>(size_t(busy), 1);
    std::vector<int> shares(size_t(busy), threads / busy);
    for (int i = 0; i < threads % busy; ++i)
        ++shares[size_t(i)];
    return shares;
}

void WorkerPool::shareThreads() {
    std::vector<Worker*> busy;
    for (Worker& w : workers_) {
        if (!w.jobs.empty() && w.pid >= 0) busy.push_back(&w);
    }
    const int threads = options_.threads > 0 ? options_.threads : availableCores();
    const std::vector<int> shares = threadShares(threads, int(busy.size()), waiting_ > 0);
    for (size_t i = 0; i < busy.size(); ++i) {
        Worker& w = *busy[i];
        if (w.threads == shares[i] || w.threadsFd < 0) continue;
        const auto count = uint8_t(std::min(shares[i], 64));
        if (::send(w.threadsFd, &count, 1, MSG_NOSIGNAL) == 1) w.threads = shares[i];
    }
}

void WorkerPool::busyClosed(int entry) {
    for (Worker& w : workers_) {
        if (w.jobs.empty() || w.jobs.front().entry != entry || !w.paused) continue;
        w.paused = false;
        // The time the box was up does not count.
        w.deadline += Clock::now() - w.pausedAt;
        w.started += Clock::now() - w.pausedAt;
        if (!worker::sendAll(w.fd, worker::FrameWriter(worker::Kind::BusyClosed).frame()))
            fail(w, kWorkerDied);
    }
}

int WorkerPool::checking() const {
    return int(std::count_if(workers_.begin(), workers_.end(),
                             [](const Worker& w) { return !w.jobs.empty(); }));
}

void WorkerPool::giveUp() {
    for (Worker& w : workers_) {
        if (w.jobs.empty()) continue;
        for (const Job& job : w.jobs)
            events_.push_back(Event{Event::Dropped, job.entry, {}, 0, {}, {}});
        closeChannels(w);
        reap(w.pid, true);
        w = Worker();
    }
}

bool WorkerPool::receive(Worker& w) {
    char chunk[65536];
    const ssize_t n = ::read(w.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    w.input.append(chunk, n);
    while (std::optional<QByteArray> body = w.input.take()) {
        worker::FrameReader frame(*body);
        const worker::Kind kind = frame.kind();
        if (kind == worker::Kind::Line || kind == worker::Kind::Busy) {
            const QString text = decodeFileName(frame.bytes());
            if (!frame.ok()) return false;
            const bool busy = kind == worker::Kind::Busy;
            if (busy) {
                w.paused = true;
                w.pausedAt = Clock::now();
            }
            if (w.jobs.empty()) return false;
            events_.push_back(
                Event{busy ? Event::Busy : Event::Line, w.jobs.front().entry, text, 0, {}, {}});
        } else if (kind == worker::Kind::Done) {
            const int16_t code = frame.i16();
            QByteArray report = frame.bytes();
            const std::optional<FileIdentity> checked = decodeIdentity(frame.bytes());
            if (!frame.ok() || w.jobs.empty()) return false;
            events_.push_back(done(w, code, std::move(report), checked));
            w.jobs.pop_front();
            startClock(w); // the archive it held is being checked now
        } else if (kind == worker::Kind::Dropped) {
            if (w.jobs.empty()) return false;
            events_.push_back(Event{Event::Dropped, w.jobs.front().entry, {}, 0, {}, {}});
            w.jobs.pop_front();
        } else {
            return false;
        }
    }
    return true;
}

WorkerPool::Event WorkerPool::next() {
    while (events_.empty()) {
        if (now_.stop_requested()) {
            giveUp();
            break;
        }
        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        auto wake = Clock::time_point::max();
        const bool limited = options_.timeLimit.count() > 0;
        for (Worker& w : workers_) {
            if (w.jobs.empty()) continue;
            fds.push_back(pollfd{w.fd, POLLIN, 0});
            polled.push_back(&w);
            if (limited && !w.paused) wake = std::min(wake, w.deadline);
        }
        int timeout = -1;
        if (wake != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
            timeout = int(std::clamp<int64_t>(left.count(), 0, 60000));
        }
        // The stop now comes last, after the workers.
        if (nowFd_ >= 0) fds.push_back(pollfd{nowFd_, POLLIN, 0});
        if (poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR) continue;
        for (size_t i = 0; i < polled.size(); ++i) {
            Worker& w = *polled[i];
            if (fds[i].revents == 0 || receive(w)) continue;
            if (!w.jobs.empty()) {
                fail(w, kWorkerDied);
            } else {
                closeChannels(w);
                reap(w.pid, true);
                w = Worker();
            }
        }
        shareThreads();
        if (!limited) continue;
        const auto now = Clock::now();
        for (Worker* w : polled)
            if (!w->jobs.empty() && !w->paused && now >= w->deadline) fail(*w, kOverTimeLimit);
    }
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
}
