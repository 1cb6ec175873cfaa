#pragma once
// A bzip2 decoder of our own for a stream held in memory whole, faster than libbz2 on each block:
// its Huffman codes are read through a table of the next 10 bits, the move-to-front list moves
// in a 16-byte word, and the inverse Burrows-Wheeler transform walks the block from 16 places at
// once, so that the cache misses of the walks overlap. Its answers are libbz2's
// answers, to the byte: the same result code, the same bytes of the stream read, and the same
// bytes out (those of a block found damaged included), given its output in pieces of the same
// size. So whatever decides a verdict from libbz2's answers decides the same from ours.

#include <bzlib.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace unzip {

// What decoding a stream in memory came to, as libbz2 would have said it.
struct Bzip2Run {
    int ret = BZ_OK;       // BZ_STREAM_END, an error, or BZ_OK: it wanted more input than there is
    size_t consumed = 0;   // bytes of the stream read
    uint64_t produced = 0; // bytes that came out
};

// The most a decoder holds for a stream of the largest blocks (level 9): a 32-bit entry and two
// bytes per byte of a block, in whole huge pages, then its tables and a piece of output.
inline constexpr uint64_t kBzip2DecoderMemory = (6 << 20) + (512 << 10);

class Bzip2BlockDecoder {
  public:
    // Gets the output piece by piece, each of `piece` bytes but the last; decoding stops when it
    // returns false.
    using Emit = std::function<bool(const uint8_t* data, size_t len)>;

    Bzip2BlockDecoder();
    ~Bzip2BlockDecoder();
    Bzip2BlockDecoder(const Bzip2BlockDecoder&) = delete;
    Bzip2BlockDecoder& operator=(const Bzip2BlockDecoder&) = delete;

    // Decodes all of stream[0, size) as libbz2's BZ2_bzDecompress would, given all of it at once
    // and output room of `piece` bytes a call. Throws std::bad_alloc when its memory cannot be
    // had. The decoder keeps its memory for the next stream.
    Bzip2Run decode(const uint8_t* stream, size_t size, size_t piece, const Emit& emit);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace unzip
