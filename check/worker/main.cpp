// tessarine-worker: checks archives for a run, one at a time, in a process of its own, so that a
// library that crashes, loops or eats memory on a hostile archive costs that archive and nothing
// else. The run starts it with one end of a socket pair as descriptor 3 (worker_protocol.h); it
// loads the libraries the run hands it open through the program's binding, confines itself so
// that a library taken over can do no harm either (worker_sandbox.h), answers each Check with the
// archive's log lines and result code (or, once the run is stopped, gives it back unchecked), and
// ends when the run closes its end.
#include "check/arc_check.h"
#include "check/file_identity.h"
#include "check/relocation.h"
#include "check/worker_protocol.h"
#include "check/worker_sandbox.h"
#include "util/file_name.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace worker;

// Reads one whole frame body from the run; nothing once the run has gone.
std::optional<QByteArray> readFrame(FrameBuffer& buffer) {
    for (;;) {
        if (std::optional<QByteArray> body = buffer.take()) return body;
        char chunk[4096];
        const ssize_t n = ::read(kSocketFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, n);
    }
}

void send(const QByteArray& frame) {
    if (!sendAll(kSocketFd, frame)) _exit(0); // the run has gone: nobody wants the rest
}

// Whether the run has been stopped. Read before each archive, not from the socket: the run may
// be busy for a while (moving a large file) before it would get to saying so.
bool stopped() {
    pollfd stop{kStopFd, POLLIN, 0};
    return poll(&stop, 1, 0) == 1 && (stop.revents & (POLLIN | POLLHUP)) != 0;
}

// The log lines go to the run as they come, so the lines before a crash are not lost; the busy
// box is the run's, and the worker waits until it is closed.
// The run may send the next archive's Check while the box is up: it waits its turn.
class WorkerHost : public ArchiveHost {
  public:
    explicit WorkerHost(FrameBuffer& input) : input_(input) {}

    // The next frame of the run, the ones put aside first.
    std::optional<QByteArray> nextFrame() {
        if (aside_.empty()) return readFrame(input_);
        QByteArray frame = std::move(aside_.front());
        aside_.pop_front();
        return frame;
    }
    // A line may hold a name that is not UTF-8: it goes as the name's bytes.
    void AddExec(const QString& line) override {
        send(FrameWriter(Kind::Line).bytes(encodeFileName(line)).frame());
    }
    void showBusy(const QString& text) override {
        send(FrameWriter(Kind::Busy).bytes(text.toUtf8()).frame());
        for (;;) {
            std::optional<QByteArray> reply = readFrame(input_);
            if (!reply) _exit(0);
            if (FrameReader(*reply).kind() == Kind::BusyClosed) return;
            aside_.push_back(std::move(*reply));
        }
    }

  private:
    FrameBuffer& input_;
    std::deque<QByteArray> aside_;
};

// The thread budget the run sends, passed on to the libraries. The run writes a budget before
// the Check it is for, so whatever the run wrote before a Check is already readable once that
// Check has been read: taking it in before an archive begins gives the archive's first member its
// threads. A thread takes in what comes while the main thread is inside a library's test; the
// lock keeps a budget it has read but not yet passed on from being overtaken.
class ThreadBudget {
  public:
    explicit ThreadBudget(const Archivers& archivers) : archivers_(archivers) {}

    // Passes on every budget that has come, the latest last; false once the run has gone.
    bool takeIn() {
        std::lock_guard lock(mutex_);
        uint8_t counts[64];
        for (;;) {
            const ssize_t n = ::recv(kThreadsFd, counts, sizeof counts, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (n == 0) return false;
            for (const Archiver& archiver : archivers_) {
                if (archiver.loaded()) archiver.setThreads(counts[n - 1]);
            }
        }
    }

    // Takes in each budget as it comes, until the run closes its end.
    void follow() {
        for (;;) {
            pollfd threads{kThreadsFd, POLLIN, 0};
            if (poll(&threads, 1, -1) < 0 && errno == EINTR) continue;
            if ((threads.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
            if ((threads.revents & POLLNVAL) != 0 || !takeIn()) return;
        }
    }

  private:
    const Archivers& archivers_;
    std::mutex mutex_;
};

// A data limit turns a runaway allocation into the library's own out-of-memory code. Sanitizer
// builds keep none: their shadow memory is counted as data and needs terabytes of it.
void limitMemory(uint64_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
    if (bytes == 0) return;
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_DATA, &limit);
#else
    (void)bytes;
#endif
}

} // namespace

int main() {
    struct stat info {};
    if (fstat(kSocketFd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        std::fputs("tessarine-worker: started by Tessarine's check run only\n", stderr);
        return 2;
    }
    // A worker never outlives its run, and a crash leaves no core file of hostile data behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 0;
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // The heap of a worker holds little but one archive's buffers: handing them back to the
    // system after every archive, and faulting them in again for the next, cost more than
    // the check of a small archive.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);

    FrameBuffer input;
    std::optional<QByteArray> first = readFrame(input);
    if (!first) return 0;
    FrameReader setupBody(*first);
    if (setupBody.kind() != Kind::Setup) return 2;
    const Setup setup = readSetup(setupBody);
    if (!setupBody.ok()) return 2;
    limitMemory(setup.memoryLimit);

    Settings settings;
    settings.formats = setup.formats;
    settings.nested = setup.nested;
    Archivers archivers;
    LibraryFiles libraries = kNoLibraryFiles;
    for (int f = LZH; f <= CAB; ++f)
        libraries[f] = kLibraryFd + f;
    Dll_Bind(settings, archivers, libraries);
    // From here on a library taken over by an archive can read, compute and answer, nothing more
    // (worker_sandbox.h); before any other thread starts, so that each one is confined too.
    confineWorker();
    ThreadBudget budget(archivers);
    std::thread(&ThreadBudget::follow, &budget).detach();
    WorkerHost host(input);
    while (std::optional<QByteArray> frame = host.nextFrame()) {
        FrameReader check(*frame);
        if (check.kind() != Kind::Check) return 2;
        const int16_t depth = check.i16();
        const QString path = decodeFileName(check.bytes());
        const uint32_t reports = check.u32();
        if (!check.ok()) return 2;
        if (stopped()) {
            send(FrameWriter(Kind::Dropped).frame());
            continue;
        }
        budget.takeIn();
        QByteArray report;
        int16_t code = -1;
        const std::optional<FileIdentity> checked = identityAround(path, [&] {
            code = Arc_Test(path, depth, settings, archivers, host,
                            (reports & kReport) != 0 ? &report : nullptr,
                            (reports & kEveryMember) != 0);
            return mayBeMoved(code, depth);
        });
        send(
            FrameWriter(Kind::Done).i16(code).bytes(report).bytes(encodeIdentity(checked)).frame());
    }
    // Quickly, without the exit handlers: nothing is left to write.
    _exit(0);
}
