// Times what the content check adds to a moving run: the digest of each failed archive's bytes
// that its worker takes after the check, and the one the move takes of what it took aside.
//   bench-digest FILE...   prints "SECONDS": both digests of every file, best of 3 rounds
#include "check/file_identity.h"
#include "util/file_name.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-digest FILE...\n");
        return 2;
    }
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i < argc; ++i) {
            for (int twice = 0; twice < 2; ++twice) {
                if (!contentDigestOf(decodeFileName(argv[i]))) {
                    std::fprintf(stderr, "bench-digest: cannot read %s\n", argv[i]);
                    return 1;
                }
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("%.3f\n", best);
    return 0;
}
