// bench-hardening: one library's test command on each archive, in two builds of the library (the
// hardened release and one without the hardening flags), loaded as the program loads them; their
// rounds take turns, so the machine's load falls on both alike. One row per archive: the MB/s of
// each build, best of ROUNDS, and what the hardening costs.
//   bench-hardening SYMBOL OPTIONS HARDENED_DLL PLAIN_DLL ROUNDS NAME:ARCHIVE:BYTES...
// SYMBOL is the library's command (Unlha, UnZip, Unarj), OPTIONS the option text the program
// sends before the archive's path.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

using Command = int16_t (*)(const char*, char*, int16_t);

Command load(const char* dll, const char* symbol) {
    void* handle = dlopen(dll, RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<Command>(dlsym(handle, symbol)) : nullptr;
}

// The seconds of one test command, and its result code.
double timed(Command command, const std::string& line, int16_t& code) {
    const auto start = std::chrono::steady_clock::now();
    code = command(line.c_str(), nullptr, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fputs("usage: bench-hardening SYMBOL OPTIONS HARDENED_DLL PLAIN_DLL ROUNDS "
                   "NAME:ARCHIVE:BYTES...\n",
                   stderr);
        return 2;
    }
    const Command hardened = load(argv[3], argv[1]), plain = load(argv[4], argv[1]);
    if (!hardened || !plain) {
        std::fprintf(stderr, "bench-hardening: %s\n", dlerror());
        return 2;
    }
    const int rounds = std::atoi(argv[5]);
    std::printf("%-22s %7s %14s %14s %8s\n", "archive", "MB", "hardened", "plain", "cost");
    int failed = 0;
    for (int i = 6; i < argc; ++i) {
        const std::string fixture = argv[i];
        const size_t a = fixture.find(':'), b = fixture.rfind(':');
        const std::string name = fixture.substr(0, a), path = fixture.substr(a + 1, b - a - 1);
        const double mb = std::strtod(fixture.c_str() + b + 1, nullptr) / 1e6;
        const std::string line = std::string(argv[2]) + " " + path;
        double bestHardened = 1e300, bestPlain = 1e300;
        int16_t codeHardened = 0, codePlain = 0;
        for (int round = 0; round < rounds; ++round) {
            bestHardened = std::min(bestHardened, timed(hardened, line, codeHardened));
            bestPlain = std::min(bestPlain, timed(plain, line, codePlain));
        }
        if (codeHardened != 0 || codePlain != 0) {
            std::printf("%-22s returned 0x%04X (hardened), 0x%04X (plain)\n", name.c_str(),
                        codeHardened & 0xFFFF, codePlain & 0xFFFF);
            ++failed;
            continue;
        }
        std::printf("%-22s %7.0f %9.0f MB/s %9.0f MB/s %+7.1f%%\n", name.c_str(), mb,
                    mb / bestHardened, mb / bestPlain, (bestHardened / bestPlain - 1) * 100);
    }
    return failed == 0 ? 0 : 1;
}
