// Times UNLHA.DLL on one archive, loaded as the program loads it: the test command ("t", every
// member decoded) and the mode 2 archive check (headers only), the best of ROUNDS runs each.
//   bench-unlha DLL ARCHIVE ROUNDS   prints "TEST_SECONDS CODE CHECK_SECONDS PEAK_KB TEST_CPU",
//   PEAK_KB the process's peak resident memory, TEST_CPU the test's best processor time in
//   seconds, which other work on a loaded core does not stretch
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <time.h>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Best {
    double seconds = 1e300;
    double cpu = 1e300;
};

template <typename Call> Best bestOf(int rounds, Call call) {
    Best best;
    for (int round = 0; round < rounds; ++round) {
        const double cpuStart = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        call();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best.seconds = std::min(best.seconds, took.count());
        best.cpu = std::min(best.cpu, cpuSeconds() - cpuStart);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench-unlha DLL ARCHIVE ROUNDS\n");
        return 2;
    }
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    using Command = int16_t (*)(const char*, char*, int16_t);
    using Check = int16_t (*)(const char*, int16_t);
    auto command = handle ? reinterpret_cast<Command>(dlsym(handle, "Unlha")) : nullptr;
    auto check = handle ? reinterpret_cast<Check>(dlsym(handle, "UnLhaCheckArchive")) : nullptr;
    if (!command || !check) {
        std::fprintf(stderr, "bench-unlha: %s\n", dlerror());
        return 2;
    }
    // The line the program sends with its default LZH options.
    const std::string line = std::string("t -+ -y1 -gm1 ") + argv[2];
    const int rounds = std::atoi(argv[3]);
    int16_t code = 0;
    const Best test = bestOf(rounds, [&] { code = command(line.c_str(), nullptr, 0); });
    const Best walk = bestOf(rounds, [&] { check(argv[2], 2); });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.4f 0x%04X %.6f %ld %.4f\n", test.seconds, code & 0xFFFF, walk.seconds,
                usage.ru_maxrss, test.cpu);
    return code == 0 ? 0 : 1;
}
