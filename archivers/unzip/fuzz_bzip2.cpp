// libFuzzer target: our bzip2 decoder against libbz2 on the same bytes, output given in small
// pieces so that a block spans several; any difference in the result code, the bytes read or the
// bytes out stops the fuzzer.
#include "archivers/unzip/bzip2_block_decoder.h"

#include <bzlib.h>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kPiece = 1000;

unzip::Bzip2Run byLibbz2(const uint8_t* data, size_t size, std::vector<uint8_t>& output) {
    unzip::Bzip2Run run;
    bz_stream bz{};
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) std::abort();
    char piece[kPiece];
    bz.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
    bz.avail_in = static_cast<unsigned>(size);
    for (;;) {
        bz.next_out = piece;
        bz.avail_out = kPiece;
        run.ret = BZ2_bzDecompress(&bz);
        const size_t produced = kPiece - bz.avail_out;
        output.insert(output.end(), piece, piece + produced);
        if (run.ret != BZ_OK || (bz.avail_in == 0 && produced == 0)) break;
    }
    run.consumed = size - bz.avail_in;
    run.produced = output.size();
    BZ2_bzDecompressEnd(&bz);
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unzip::Bzip2BlockDecoder decoder; // kept from input to input, as a worker keeps it
    std::vector<uint8_t> want, got;
    const unzip::Bzip2Run expected = byLibbz2(data, size, want);
    const unzip::Bzip2Run run = decoder.decode(data, size, kPiece, [&](const uint8_t* d, size_t n) {
        got.insert(got.end(), d, d + n);
        return true;
    });
    if (run.ret != expected.ret || run.consumed != expected.consumed ||
        run.produced != expected.produced || got != want)
        std::abort();
    return 0;
}
