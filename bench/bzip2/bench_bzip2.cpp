// Times UNZIP.DLL's bzip2 decoder on one bzip2 stream, as the lone member of a member pool with a
// budget of THREADS (as the library gives it), and reports the process's peak resident memory.
//   bench-bzip2 STREAM BYTES THREADS ROUNDS   prints "SECONDS CODE PEAK_KB": the best of ROUNDS
//   runs, the outcome of the last (0 when the stream decoded to BYTES bytes of the right CRC)
//   bench-bzip2 --in-memory STREAM ROUNDS   prints "OURS LIBBZ2 CODE": the best of ROUNDS runs of
//   our block decoder and of libbz2 over the whole stream in memory on the calling thread, in
//   seconds, and 0 when both decoded it to its end
#include "archivers/common/byte_source.h"
#include "archivers/common/crc32.h"
#include "archivers/common/member_pool.h"
#include "archivers/unzip/bzip2_block_decoder.h"
#include "archivers/unzip/codecs.h"

#include <algorithm>
#include <bzlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace {

// The best of `rounds` runs of decode(), and whether each reached the stream's end.
template <typename Decode> double bestOf(int rounds, bool& ended, Decode decode) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        ended = decode() == BZ_STREAM_END && ended;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

int inMemory(const char* path, int rounds) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> stream{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
    constexpr size_t kPiece = 256 * 1024;
    bool ended = true;
    unzip::Bzip2BlockDecoder decoder;
    const double ours = bestOf(rounds, ended, [&] {
        const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
        return decoder
            .decode(data, stream.size(), kPiece, [](const uint8_t*, size_t) { return true; })
            .ret;
    });
    std::vector<char> piece(kPiece);
    const double libbz2 = bestOf(rounds, ended, [&] {
        bz_stream bz{};
        BZ2_bzDecompressInit(&bz, 0, 0);
        bz.next_in = const_cast<char*>(stream.data());
        bz.avail_in = static_cast<unsigned>(stream.size());
        int ret;
        do {
            bz.next_out = piece.data();
            bz.avail_out = kPiece;
            ret = BZ2_bzDecompress(&bz);
        } while (ret == BZ_OK);
        BZ2_bzDecompressEnd(&bz);
        return ret;
    });
    std::printf("%.3f %.3f %d\n", ours, libbz2, ended ? 0 : 1);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--in-memory")
        return inMemory(argv[2], std::atoi(argv[3]));
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench-bzip2 STREAM BYTES THREADS ROUNDS\n"
                             "       bench-bzip2 --in-memory STREAM ROUNDS\n");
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
