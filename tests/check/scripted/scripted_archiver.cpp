// One scripted archiver library. Built once per format; the build names the five exports
// (SCRIPTED_GET_RUNNING...) and the version. See scripted_archiver.h for the control calls.
//
// The script lives in a file mapped by every process that loads this library, so a test steers
// the copies its run's worker processes load as well as its own: the first process to load it
// names the file in the environment, which the workers inherit, and removes it at exit.

#include "archivers/common/result_codes.h"
#include "scripted_faults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#define SCRIPTED_EXPORT extern "C" __attribute__((visibility("default")))
#define SCRIPTED_TEXT(x) #x
#define SCRIPTED_NAME(x) SCRIPTED_TEXT(x)

namespace {

constexpr const char* kStateVariable = "TESSARINE_SCRIPTED_STATE";
constexpr size_t kMaxAnswers = 512;
constexpr size_t kPathBytes = 512;
constexpr size_t kMaxCalls = 16384;
constexpr size_t kCallBytes = size_t(4) << 20;

struct Answer {
    int16_t check0 = 0;
    int16_t check2 = 0;
    int16_t command = arc::returned(arc::kCannotOpen);
    ScriptedFault fault = ScriptedFault::None;
};

struct Known {
    char path[kPathBytes];
    Answer answer;
};

// The whole script, in the shared file. Only plain data: every process maps it at its own address.
struct Shared {
    std::atomic<int> ready;
    pid_t owner;
    pthread_mutex_t mutex; // process-shared and robust: a killed worker cannot leave it locked
    int16_t busy;
    int16_t version;
    int16_t threads;        // what ScriptedThreads answers (see SCRIPTED_SET_THREADS)
    int16_t commandThreads; // what ScriptedCommandThreads answers
    int hold;
    int held;
    char target[kPathBytes]; // what the hostile faults aim at (ScriptedSetTarget)
    uint32_t answerCount;
    Known answers[kMaxAnswers];
    uint32_t callCount;
    uint32_t callBytes;
    uint32_t callStart[kMaxCalls + 1];
    char callText[kCallBytes];
};

struct Mapping {
    Shared* shared = nullptr;
    std::string file;

    Mapping() {
        const char* base = std::getenv(kStateVariable);
        std::string name;
        if (base == nullptr) {
            const char* tmp = std::getenv("TMPDIR");
            name = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessarine-scripted-" +
                   std::to_string(getpid());
            setenv(kStateVariable, name.c_str(), 1);
        } else {
            name = base;
        }
        file = name + "." SCRIPTED_NAME(SCRIPTED_COMMAND);
#ifdef SCRIPTED_WITHOUT_COMMAND
        file += "-nocommand";
#endif
        bool created = true;
        int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        }
        if (fd < 0) std::abort();
        if (created && ftruncate(fd, sizeof(Shared)) != 0) std::abort();
        void* at = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (at == MAP_FAILED) std::abort();
        shared = static_cast<Shared*>(at);
        if (created) {
            pthread_mutexattr_t attr;
            pthread_mutexattr_init(&attr);
            pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
            pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
            pthread_mutex_init(&shared->mutex, &attr);
            pthread_mutexattr_destroy(&attr);
            shared->owner = getpid();
            shared->version = SCRIPTED_VERSION;
            shared->answerCount = 0;
            shared->callCount = 0;
            shared->callBytes = 0;
            shared->ready.store(1);
        }
        while (shared->ready.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Mapping() {
        if (shared != nullptr && shared->owner == getpid()) unlink(file.c_str());
    }
};

Shared& script() {
    static Mapping mapping;
    return *mapping.shared;
}

// This process's own side of the script, guarded by the shared mutex: the count its SetThreads
// was given last, and whether its command is being held.
[[maybe_unused]] int16_t processThreads = 0;
[[maybe_unused]] bool inCommand = false;

class Lock {
  public:
    Lock() {
        if (pthread_mutex_lock(&script().mutex) == EOWNERDEAD)
            pthread_mutex_consistent(&script().mutex);
    }
    ~Lock() { pthread_mutex_unlock(&script().mutex); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Loaded means mapped: the file exists before any worker of the test's run starts.
__attribute__((constructor)) void mapAtLoad() {
    script();
}

void record(const std::string& call) {
    Lock lock;
    Shared& s = script();
    if (s.callCount >= kMaxCalls || s.callBytes + call.size() > kCallBytes) return;
    s.callStart[s.callCount] = s.callBytes;
    std::memcpy(s.callText + s.callBytes, call.data(), call.size());
    s.callBytes += uint32_t(call.size());
    s.callStart[++s.callCount] = s.callBytes;
}

std::string callAt(uint32_t i) {
    const Shared& s = script();
    return std::string(s.callText + s.callStart[i], s.callStart[i + 1] - s.callStart[i]);
}

Known* find(const std::string& path) {
    Shared& s = script();
    for (uint32_t i = 0; i < s.answerCount; ++i)
        if (path == s.answers[i].path) return &s.answers[i];
    return nullptr;
}

Answer answerFor(const std::string& path) {
    Lock lock;
    const Known* known = find(path);
    return known ? known->answer : Answer{};
}

Known* findOrAdd(const char* path) {
    Known* known = find(path);
    Shared& s = script();
    if (known == nullptr && s.answerCount < kMaxAnswers && std::strlen(path) < kPathBytes) {
        known = &s.answers[s.answerCount++];
        std::strcpy(known->path, path);
        known->answer = Answer{};
    }
    return known;
}

// Writes a line to the file at `path`, created if need be; whether it did.
bool writeFile(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = write(fd, "harm\n", 5) == 5;
    close(fd);
    return written;
}

// The act of a decoder taken over, aimed at `target`: whether it went through.
bool doHarm(ScriptedFault fault, const std::string& target) {
    switch (fault) {
    case ScriptedFault::WriteFile:
        return writeFile(target.c_str());
    case ScriptedFault::Connect: {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, target.c_str(), sizeof address.sun_path - 1);
        const bool connected =
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }
    case ScriptedFault::RunShell: {
        // The shell writes the target, so a shell that ran leaves a trace.
        const std::string command = "echo harm > '" + target + "'";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return false;
    }
    case ScriptedFault::StartProcess: {
        const pid_t child = fork();
        if (child == 0) _exit(writeFile(target.c_str()) ? 0 : 1);
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    case ScriptedFault::AttachParent: {
        const pid_t parent = getppid();
        if (ptrace(PTRACE_ATTACH, parent, nullptr, nullptr) != 0) return false;
        waitpid(parent, nullptr, __WALL);
        ptrace(PTRACE_DETACH, parent, nullptr, nullptr);
        return true;
    }
    case ScriptedFault::Mount:
        // A small file system over the target folder: as root, a mount the test can see.
        return mount("tessarine-hostile", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     "size=64k") == 0;
    case ScriptedFault::StopRun: {
        // Descriptor 4 of a worker (worker_protocol.h): were it writable, every worker would see
        // the run stopped and give its archives back unchecked.
        const uint64_t one = 1;
        return write(4, &one, sizeof one) == ssize_t(sizeof one);
    }
    default:
        return false;
    }
}

// The faults a hostile archive can bring about in a real library.
[[maybe_unused]] int16_t misbehave(ScriptedFault fault, int16_t refused) {
    if (fault >= ScriptedFault::WriteFile) {
        std::string target;
        {
            Lock lock;
            target = script().target;
        }
        // Harm done passes the archive, for the test to see; an act refused gives the answer.
        return doHarm(fault, target) ? 0 : refused;
    }
    if (fault == ScriptedFault::Crash) {
        volatile int* bad = nullptr;
        *bad = 1;
        std::abort();
    }
    if (fault == ScriptedFault::Hang) {
        for (;;)
            pause();
    }
    // Allocates and fills until an allocation fails, as a decoder fed a zip bomb would; a
    // library answers that with its out-of-memory code.
    constexpr size_t kBlock = size_t(16) << 20;
    std::vector<void*> blocks;
    blocks.reserve(1 << 16);
    while (void* block = std::malloc(kBlock)) {
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    for (void* block : blocks)
        std::free(block);
    return arc::returned(arc::kOutOfMemory);
}

} // namespace

SCRIPTED_EXPORT int16_t SCRIPTED_GET_RUNNING(void) {
    record("GetRunning");
    Lock lock;
    return script().busy;
}

SCRIPTED_EXPORT int16_t SCRIPTED_CHECK_ARCHIVE(const char* path, int16_t mode) {
    record("CheckArchive " + std::to_string(mode) + " " + path);
    const Answer answer = answerFor(path);
    if (mode == 0) return answer.check0;
    if (mode == 2) return answer.check2;
    return 0;
}

SCRIPTED_EXPORT int16_t SCRIPTED_SET_BACKGROUND(int16_t flag) {
    record("SetBackGroundMode " + std::to_string(flag));
    return 0;
}

SCRIPTED_EXPORT int16_t SCRIPTED_GET_VERSION(void) {
    record("GetVersion");
    Lock lock;
    return script().version;
}

#ifndef SCRIPTED_WITHOUT_COMMAND
// The command line is the option text, a blank and the path (not quoted), so the archive is the
// known path the line ends with; the longest one wins.
SCRIPTED_EXPORT int16_t SCRIPTED_COMMAND(const char* line, char* output, int16_t size) {
    record(std::string("Command ") + line);
    if (output != nullptr && size > 0) output[0] = '\0';
    {
        Lock lock;
        ++script().held;
        inCommand = true;
        if (processThreads > 0) script().threads = processThreads;
        script().commandThreads = processThreads;
    }
    // Polled: a condition variable in shared memory would not survive a waiter that was killed.
    for (;;) {
        {
            Lock lock;
            if (!script().hold) {
                --script().held;
                inCommand = false;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string text = line;
    size_t longest = 0;
    Answer answer;
    {
        Lock lock;
        const Shared& s = script();
        for (uint32_t i = 0; i < s.answerCount; ++i) {
            const std::string tail = std::string(" ") + s.answers[i].path;
            if (tail.size() > longest && text.size() >= tail.size() &&
                text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
                longest = tail.size();
                answer = s.answers[i].answer;
            }
        }
    }
    if (answer.fault != ScriptedFault::None) return misbehave(answer.fault, answer.command);
    return answer.command;
}
#endif

#ifdef SCRIPTED_SET_THREADS
SCRIPTED_EXPORT int16_t SCRIPTED_SET_THREADS(int16_t count) {
    Lock lock;
    processThreads = count;
    // A count that reaches an idle worker late must not hide the one the worker holding a command
    // was given: while another process holds one, only a holder's count is shown.
    if (inCommand || script().held == 0) script().threads = count;
    return count;
}
#endif

SCRIPTED_EXPORT void ScriptedReset(void) {
    Lock lock;
    Shared& s = script();
    s.answerCount = 0;
    s.callCount = 0;
    s.callBytes = 0;
    s.busy = 0;
    s.version = SCRIPTED_VERSION;
    s.threads = 0;
    s.commandThreads = 0;
    s.hold = 0;
    s.held = 0; // a worker killed while held never counted itself out
    s.target[0] = '\0';
}

SCRIPTED_EXPORT void ScriptedSetAnswer(const char* path, int16_t check0, int16_t check2,
                                       int16_t command) {
    Lock lock;
    if (Known* known = findOrAdd(path)) {
        const ScriptedFault fault = known->answer.fault;
        known->answer = Answer{check0, check2, command, fault};
    }
}

SCRIPTED_EXPORT void ScriptedSetFault(const char* path, int16_t fault) {
    Lock lock;
    if (Known* known = findOrAdd(path)) known->answer.fault = ScriptedFault(fault);
}

SCRIPTED_EXPORT void ScriptedSetTarget(const char* target) {
    Lock lock;
    std::strncpy(script().target, target, kPathBytes - 1);
    script().target[kPathBytes - 1] = '\0';
}

SCRIPTED_EXPORT int ScriptedCommandThreads(void) {
    Lock lock;
    return script().commandThreads;
}

SCRIPTED_EXPORT void ScriptedSetBusy(int16_t busy) {
    Lock lock;
    script().busy = busy;
}

SCRIPTED_EXPORT void ScriptedSetVersion(int16_t version) {
    Lock lock;
    script().version = version;
}

SCRIPTED_EXPORT void ScriptedHoldCommands(int hold) {
    Lock lock;
    script().hold = hold != 0;
}

SCRIPTED_EXPORT int ScriptedHeldCommands(void) {
    Lock lock;
    return script().held;
}

SCRIPTED_EXPORT int ScriptedThreads(void) {
    Lock lock;
    return script().threads;
}

SCRIPTED_EXPORT int ScriptedCallCount(void) {
    Lock lock;
    return static_cast<int>(script().callCount);
}

SCRIPTED_EXPORT int ScriptedCall(int i, char* buffer, int size) {
    Lock lock;
    if (i < 0 || uint32_t(i) >= script().callCount) return -1;
    const std::string call = callAt(uint32_t(i));
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(call.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, call.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(call.size());
}
