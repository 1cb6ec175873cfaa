// Times one library's test command on one archive with a given thread budget, each round in a
// fresh process, and reports the best time and the largest peak resident memory of the rounds.
//   bench-members DLL PREFIX ARCHIVE THREADS ROUNDS
// PREFIX names the library's calls ("Unlha", "UnZip", "Unarj", "Cab"): the command is PREFIX, the
// budget PREFIX's SetThreads (UnLhaSetThreads for Unlha). Prints "SECONDS PEAK_MIB CODE".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Command = int16_t (*)(const char*, char*, int16_t);
using SetThreads = int16_t (*)(int16_t);

// The SetThreads name of a library whose command is `prefix`.
std::string setThreadsName(const std::string& prefix) {
    if (prefix == "Unlha") return "UnLhaSetThreads";
    return prefix + "SetThreads";
}

// One test in a child process: its result code as the exit status (its low byte is enough to
// tell a pass, 0, from a failure).
int testInChild(const char* dll, const std::string& prefix, const std::string& line, int threads) {
    void* handle = dlopen(dll, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "bench-members: %s\n", dlerror());
        return 255;
    }
    auto command = reinterpret_cast<Command>(dlsym(handle, prefix.c_str()));
    auto setThreads = reinterpret_cast<SetThreads>(dlsym(handle, setThreadsName(prefix).c_str()));
    if (!command || !setThreads) {
        std::fprintf(stderr, "bench-members: %s lacks %s or its SetThreads\n", dll, prefix.c_str());
        return 255;
    }
    setThreads(static_cast<int16_t>(threads));
    char output[1] = {};
    return command(line.c_str(), output, 0) & 0xFF;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: bench-members DLL PREFIX ARCHIVE THREADS ROUNDS\n", stderr);
        return 2;
    }
    const std::string prefix = argv[2];
    const std::string line =
        std::string(prefix == "UnZip" || prefix == "Cab" ? "-t " : "t ") + argv[3];
    const int threads = std::atoi(argv[4]);
    const int rounds = std::atoi(argv[5]);
    double fastest = 1e300;
    long peakKib = 0;
    int code = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) _exit(testInChild(argv[1], prefix, line, threads));
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (took < fastest) fastest = took;
        if (usage.ru_maxrss > peakKib) peakKib = usage.ru_maxrss;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::printf("%.3f %ld %d\n", fastest, peakKib / 1024, code);
    return 0;
}
