// Times UNZIP.DLL's bzip2 decoder on one bzip2 stream, as the lone member of a member pool with a
// budget of THREADS (as the library gives it), and reports the process's peak resident memory.
//   bench-bzip2 STREAM BYTES THREADS ROUNDS   prints "SECONDS CODE PEAK_KB": the best of ROUNDS
//   runs, the outcome of the last (0 when the stream decoded to BYTES bytes of the right CRC)
#include "archivers/common/byte_source.h"
#include "archivers/common/crc32.h"
#include "archivers/common/member_pool.h"
#include "archivers/unzip/codecs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench-bzip2 STREAM BYTES THREADS ROUNDS\n");
        return 2;
    }
    arc::Outcome why;
    auto file = arc::openFile(argv[1], why);
    if (!file) {
        std::fprintf(stderr, "bench-bzip2: cannot open %s\n", argv[1]);
        return 2;
    }
    const unzip::MemberInfo member{12, 0, file->size(), std::strtoull(argv[2], nullptr, 10)};
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[3]));
    const int rounds = std::atoi(argv[4]);
    double best = 1e300;
    int code = 0;
    for (int round = 0; round < rounds; ++round) {
        const arc::ThreadBudget budget(threads);
        arc::MemberPool pool(budget);
        unzip::Workspace work;
        arc::InputStream in(*file, 0, file->size());
        arc::Crc32Sink sink;
        const auto start = std::chrono::steady_clock::now();
        const arc::Outcome outcome = pool.test([&] {
            return pool.add("stream", arc::CodePage::ShiftJis, file->size(), [&](unsigned) {
                return unzip::findCodec(12)->decode(in, member, work, sink);
            });
        });
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        code = outcome == arc::Outcome::Ok && sink.length() == member.size ? 0 : 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %d %ld\n", best, code, usage.ru_maxrss);
    return 0;
}
