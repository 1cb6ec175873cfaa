// Times UNARJ.DLL's test command on one archive, the library loaded as the program loads it.
//   bench-unarj DLL ARCHIVE ROUNDS   prints "SECONDS CODE PEAK_KB CPU": the best time, the
//   result code, the process's peak resident memory and the best processor time in seconds,
//   which other work on a loaded core does not stretch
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench-unarj DLL ARCHIVE ROUNDS\n");
        return 2;
    }
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto command =
        handle ? reinterpret_cast<int16_t (*)(const char*, char*, int16_t)>(dlsym(handle, "Unarj"))
               : nullptr;
    if (!command) {
        std::fprintf(stderr, "bench-unarj: %s\n", dlerror());
        return 2;
    }
    // The line the program sends with its default ARJ options.
    const std::string line = std::string("t -+ -y1 -hm1 ") + argv[2];
    double best = 1e300, bestCpu = 1e300;
    int16_t code = 0;
    for (int round = 0; round < std::atoi(argv[3]); ++round) {
        const double cpuStart = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        code = command(line.c_str(), nullptr, 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
        bestCpu = std::min(bestCpu, cpuSeconds() - cpuStart);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.4f 0x%04X %ld %.4f\n", best, code & 0xFFFF, usage.ru_maxrss, bestCpu);
    return code == 0 ? 0 : 1;
}
