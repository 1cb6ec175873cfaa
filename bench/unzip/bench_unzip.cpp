// Times UNZIP.DLL's test command against the peer tools on the same archives, and measures the
// library's peak memory on one archive.
//   bench-unzip speed DLL ROUNDS NAME:ARCHIVE:BYTES...   one row per archive: MB/s and ratios
//   bench-unzip members DLL ROUNDS ONE MANY BYTES        many members against one of their size
//   bench-unzip memory DLL ARCHIVE...                    result codes and peak resident memory
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Command = int16_t (*)(const char*, char*, int16_t);

Command loadCommand(const char* dll) {
    void* handle = dlopen(dll, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "bench-unzip: %s\n", dlerror());
        std::exit(2);
    }
    return reinterpret_cast<Command>(dlsym(handle, "UnZip"));
}

double seconds(const std::chrono::steady_clock::duration& d) {
    return std::chrono::duration<double>(d).count();
}

// Runs a peer tool with its output thrown away; the exit status, or -1.
int runTool(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The best of `rounds` runs, in seconds; a failing run is reported and gives a negative time.
template <typename Run> double best(int rounds, Run run) {
    double fastest = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) return -1;
        fastest = std::min(fastest, seconds(std::chrono::steady_clock::now() - start));
    }
    return fastest;
}

// MB/s of the library and of each peer on one archive; 0 for a run that failed.
struct Rates {
    double dll;
    double peers[3]; // unzip -t, 7zz t, bsdtar -xO
    int16_t code;    // the library's result when it failed
};

const char* const kPeerNames[] = {"unzip -t", "7zz t", "bsdtar -xO"};

Rates measure(Command command, int rounds, const std::string& path, double mb) {
    Rates rates{};
    const std::string line = "-t " + path;
    auto rate = [&](double s) { return s > 0 ? mb / s : 0.0; };
    rates.dll =
        rate(best(rounds, [&] { return (rates.code = command(line.c_str(), nullptr, 0)) == 0; }));
    const std::vector<std::string> tools[] = {
        {"unzip", "-tqq", path}, {"7zz", "t", path}, {"bsdtar", "-xOf", path}};
    for (int i = 0; i < 3; ++i)
        rates.peers[i] = rate(best(rounds, [&] { return runTool(tools[i]) == 0; }));
    return rates;
}

int speed(const char* dll, int rounds, int count, char** fixtures) {
    const Command command = loadCommand(dll);
    std::printf("%-16s %8s %12s %12s %12s %12s %9s\n", "archive", "MB", "UNZIP.DLL", kPeerNames[0],
                kPeerNames[1], kPeerNames[2], "x fastest");
    for (int i = 0; i < count; ++i) {
        const std::string fixture = fixtures[i];
        const size_t a = fixture.find(':'), b = fixture.rfind(':');
        const std::string name = fixture.substr(0, a), path = fixture.substr(a + 1, b - a - 1);
        const double mb = std::strtod(fixture.c_str() + b + 1, nullptr) / 1e6;
        const Rates r = measure(command, rounds, path, mb);
        if (r.dll == 0)
            std::printf("%-16s UNZIP.DLL returned 0x%04X\n", name.c_str(), r.code & 0xFFFF);
        const double fastestPeer = std::max({r.peers[0], r.peers[1], r.peers[2]});
        std::printf("%-16s %8.0f %9.0f MB/s %7.0f MB/s %7.0f MB/s %7.0f MB/s %8.2fx\n",
                    name.c_str(), mb, r.dll, r.peers[0], r.peers[1], r.peers[2],
                    fastestPeer > 0 ? r.dll / fastestPeer : 0.0);
    }
    return 0;
}

// The throughput on an archive of many members against one member of the same total size,
// for the library and each peer.
int members(const char* dll, int rounds, const char* one, const char* many, double bytes) {
    const Command command = loadCommand(dll);
    const double mb = bytes / 1e6;
    const Rates a = measure(command, rounds, one, mb), b = measure(command, rounds, many, mb);
    auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
    std::printf("%-12s %12s %12s %10s\n", "", "one member", "many", "many/one");
    std::printf("%-12s %7.0f MB/s %7.0f MB/s %9.2fx\n", "UNZIP.DLL", a.dll, b.dll,
                ratio(b.dll, a.dll));
    for (int i = 0; i < 3; ++i)
        std::printf("%-12s %7.0f MB/s %7.0f MB/s %9.2fx\n", kPeerNames[i], a.peers[i], b.peers[i],
                    ratio(b.peers[i], a.peers[i]));
    return a.dll > 0 && b.dll > 0 ? 0 : 1;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each archive is tested in turn; the peak is the process's, so a later archive can only raise it.
int memory(const char* dll, int count, char** archives) {
    const Command command = loadCommand(dll);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const long before = peakKiB();
        const std::string line = std::string("-t ") + archives[i];
        const auto start = std::chrono::steady_clock::now();
        const int16_t code = command(line.c_str(), nullptr, 0);
        const double s = seconds(std::chrono::steady_clock::now() - start);
        std::printf("%s: result 0x%04X in %.2f s; peak resident %.1f MiB (%.1f MiB before)\n",
                    archives[i], code & 0xFFFF, s, peakKiB() / 1024.0, before / 1024.0);
        failed += code != 0;
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "speed" && argc >= 5) return speed(argv[2], std::atoi(argv[3]), argc - 4, argv + 4);
    if (mode == "members" && argc == 7)
        return members(argv[2], std::atoi(argv[3]), argv[4], argv[5],
                       std::strtod(argv[6], nullptr));
    if (mode == "memory" && argc >= 4) return memory(argv[2], argc - 3, argv + 3);
    std::fprintf(stderr, "usage: bench-unzip speed DLL ROUNDS NAME:ARCHIVE:BYTES...\n"
                         "       bench-unzip members DLL ROUNDS ONE MANY BYTES\n"
                         "       bench-unzip memory DLL ARCHIVE...\n");
    return 2;
}
