#include "check/worker_sandbox.h"

#include <QByteArray>
#include <QList>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Landlock's rights, by the version that brought each (the system's headers may be older than the
// kernel). Every right the kernel knows is handled, so whatever a rule does not grant is denied.
namespace landlock {
constexpr uint64_t kExecute = 1u << 0, kWriteFile = 1u << 1, kReadFile = 1u << 2,
                   kReadDir = 1u << 3, kRemoveDir = 1u << 4, kRemoveFile = 1u << 5,
                   kMakeChar = 1u << 6, kMakeDir = 1u << 7, kMakeReg = 1u << 8, kMakeSock = 1u << 9,
                   kMakeFifo = 1u << 10, kMakeBlock = 1u << 11, kMakeSym = 1u << 12;
constexpr uint64_t kRefer = 1u << 13;    // version 2: linking or renaming across folders
constexpr uint64_t kTruncate = 1u << 14; // version 3
constexpr uint64_t kIoctlDev = 1u << 15; // version 5: ioctl on a device opened from now on
constexpr uint64_t kBindTcp = 1u << 0, kConnectTcp = 1u << 1; // version 4: TCP
// Version 6: no connecting to an abstract Unix socket, no signal to a process outside the worker.
constexpr uint64_t kScopeAbstractUnixSocket = 1u << 0, kScopeSignal = 1u << 1;

// The ruleset's attributes as the kernel reads them: a kernel older than a field finds it zero.
struct RulesetAttr {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;
    uint64_t scoped;
};

uint64_t handledFs(int abi) {
    uint64_t rights = kExecute | kWriteFile | kReadFile | kReadDir | kRemoveDir | kRemoveFile |
                      kMakeChar | kMakeDir | kMakeReg | kMakeSock | kMakeFifo | kMakeBlock |
                      kMakeSym;
    if (abi >= 2) rights |= kRefer;
    if (abi >= 3) rights |= kTruncate;
    if (abi >= 5) rights |= kIoctlDev;
    return rights;
}
} // namespace landlock

bool pretendsMissing(const char* layer) {
    const char* without = std::getenv("TESSARINE_SANDBOX_WITHOUT");
    if (without == nullptr) return false;
    const QList<QByteArray> names = QByteArray(without).replace(',', ' ').split(' ');
    return names.contains(layer);
}

int landlockAbi() {
    if (pretendsMissing("landlock")) return 0;
#ifdef SYS_landlock_create_ruleset
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
#else
    return 0;
#endif
}

bool seccompOffered() {
    if (pretendsMissing("seccomp")) return false;
#ifdef SYS_seccomp
    // A filter whose forbidden calls end the whole process, not only the thread that made one.
    const uint32_t action = SECCOMP_RET_KILL_PROCESS;
    return syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
#else
    return false;
#endif
}

// Reading anywhere the user may read, nothing else: no file written, created, truncated, renamed,
// linked or removed, no program run (beneath "/", so everywhere); and from version 4 on no TCP,
// from 6 on no abstract Unix socket and no signal outside.
bool restrictFileSystem(int abi) {
#ifdef SYS_landlock_create_ruleset
    landlock::RulesetAttr attr{landlock::handledFs(abi), 0, 0};
    if (abi >= 4) attr.handledAccessNet = landlock::kBindTcp | landlock::kConnectTcp;
    if (abi >= 6) attr.scoped = landlock::kScopeAbstractUnixSocket | landlock::kScopeSignal;
    // A kernel reads the attributes up to what it knows.
    const size_t size = abi >= 6 ? sizeof attr : abi >= 4 ? 2 * sizeof(uint64_t) : sizeof(uint64_t);
    const int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0) return false;
    bool done = false;
    const int root = open("/", O_PATH | O_CLOEXEC);
    if (root >= 0) {
        landlock_path_beneath_attr read{landlock::kReadFile | landlock::kReadDir, root};
        done = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &read, 0) == 0 &&
               syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
        close(root);
    }
    close(ruleset);
    return done;
#else
    (void)abi;
    return false;
#endif
}

// What checking an archive needs: reading files, memory, threads, time, the inherited descriptors.
// An unnamed call ends the worker.
constexpr const char* kAllowed[] = {
    // files opened for reading (the open calls are below), and the descriptors the run gave
    "read", "readv", "pread64", "preadv", "preadv2", "write", "writev", "close", "fstat",
    "newfstatat", "stat", "lstat", "statx", "fstatfs", "statfs", "getdents64", "getdents",
    "readlink", "readlinkat", "access", "faccessat", "faccessat2", "getcwd", "fcntl", "dup", "dup2",
    "dup3", "poll", "ppoll", "select", "pselect6", "sendto", "sendmsg", "recvfrom", "recvmsg",
    // a pipe within itself (the sanitizers probe memory through one)
    "pipe", "pipe2",
    // memory; a memory file (memfd) for what does not fit in memory, written and resized
    "mmap", "munmap", "mremap", "mprotect", "madvise", "brk", "mincore", "msync", "memfd_create",
    // threads and waiting
    "futex", "futex_waitv", "set_robust_list", "get_robust_list", "rseq", "set_tid_address",
    "pause", "sched_yield", "sched_getaffinity", "getcpu", "nanosleep", "clock_nanosleep",
    "clock_gettime", "clock_getres", "gettimeofday", "time",
    // about itself
    "getpid", "gettid", "getppid", "getuid", "geteuid", "getgid", "getegid", "getresuid",
    "getresgid", "getrlimit", "getrusage", "uname", "sysinfo", "getrandom",
    // signals to itself (a crash, an abort) and the end
    "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "rt_sigpending", "rt_sigtimedwait",
    "sigaltstack", "restart_syscall", "exit", "exit_group"};

bool allow(scmp_filter_ctx filter, const char* name,
           std::initializer_list<scmp_arg_cmp> args = {}) {
    const int call = seccomp_syscall_resolve_name(name);
    if (call == __NR_SCMP_ERROR) return true; // not a call of this architecture
    return seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, unsigned(args.size()),
                                  args.begin()) == 0;
}

// The flags of an open that may write, create or truncate.
constexpr uint64_t kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | (O_TMPFILE & ~O_DIRECTORY);

bool installFilter() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr) return false;
    // NO_NEW_PRIVS is set already; the filter holds for every thread.
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    const auto self = uint64_t(getpid());
    // Descriptors 0 to 2: the terminal or a file the user's shell opened; a worker may write a
    // message to standard error, but neither rewinds, truncates nor writes in place.
    const scmp_arg_cmp notStandard = SCMP_A0(SCMP_CMP_GT, 2);
    // A thread of its own, in the namespaces it has: a process with the right to make namespaces
    // (root) could otherwise give a thread a network or mount namespace of its own.
    constexpr uint64_t kNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                     CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
#if defined(__s390__) || defined(__s390x__)
    const scmp_arg_cmp thread =
        SCMP_A1(SCMP_CMP_MASKED_EQ, CLONE_THREAD | kNamespaces, CLONE_THREAD);
#else
    const scmp_arg_cmp thread =
        SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | kNamespaces, CLONE_THREAD);
#endif
    bool ok = true;
    for (const char* name : kAllowed)
        ok = ok && allow(filter, name);
    ok = ok && allow(filter, "openat", {SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, 0)}) &&
         allow(filter, "open", {SCMP_A1(SCMP_CMP_MASKED_EQ, kWriting, 0)}) &&
         allow(filter, "lseek", {notStandard}) && allow(filter, "ftruncate", {notStandard}) &&
         allow(filter, "pwrite64", {notStandard}) && allow(filter, "pwritev", {notStandard}) &&
         allow(filter, "clone", {thread}) &&
         // isatty
         allow(filter, "ioctl", {SCMP_A1(SCMP_CMP_EQ, TCGETS)}) &&
         allow(filter, "prctl", {SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)}) &&
         allow(filter, "prctl", {SCMP_A0(SCMP_CMP_EQ, PR_GET_NAME)}) &&
         // its own limits, no other process's
         allow(filter, "prlimit64", {SCMP_A0(SCMP_CMP_EQ, 0)}) &&
         allow(filter, "kill", {SCMP_A0(SCMP_CMP_EQ, self)}) &&
         allow(filter, "tgkill", {SCMP_A0(SCMP_CMP_EQ, self)});
    // Calls whose arguments are out of a filter's sight answer that they do not exist, so the C
    // library falls back to the ones above: clone3 to clone, openat2 to openat.
    for (const char* name : {"clone3", "openat2"}) {
        const int call = seccomp_syscall_resolve_name(name);
        if (ok && call != __NR_SCMP_ERROR)
            ok = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), call, 0) == 0;
    }
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace

WorkerConfinement offeredConfinement() {
    return WorkerConfinement{landlockAbi(), seccompOffered()};
}

WorkerConfinement confineWorker() {
    // Whatever else the kernel offers: nothing it runs can gain a right (setuid, file
    // capabilities), and Landlock and seccomp need it of a process without privileges.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    WorkerConfinement got;
    if (const int abi = landlockAbi(); abi > 0 && restrictFileSystem(abi)) got.landlockAbi = abi;
    got.seccomp = seccompOffered() && installFilter();
    return got;
}

QString confinementText(const WorkerConfinement& c) {
    if (!c.confined())
        return QStringLiteral("workers not confined: the kernel offers neither Landlock nor a "
                              "system-call filter");
    QStringList layers;
    if (c.landlockAbi > 0) layers << QStringLiteral("Landlock ABI %1").arg(c.landlockAbi);
    if (c.seccomp) layers << QStringLiteral("system-call filter");
    return QStringLiteral("workers confined: ") + layers.join(QStringLiteral(", "));
}
