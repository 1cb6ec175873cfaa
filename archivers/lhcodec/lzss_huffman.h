#pragma once
// Our decoder of the static-Huffman LZSS family: LZH -lh4- to -lh7- and -lhx-, and ARJ methods
// 1 to 3, which write one bit stream and differ only in how far back a match may reach. A stream
// is a series of blocks; each block gives the number of codes it holds, the Huffman code lengths
// of its three tables (the length table's own code, the literal/length code and the position
// code), then the codes. One decoder is made per archive and decodes every member: its window,
// tables and buffers are made once and never cleared.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include <cstdint>
#include <memory>

namespace arc {

struct LzssHuffmanMethod {
    // The window: a match reaches back at most 2^historyBits bytes, as far as the position codes
    // of the method can name.
    uint8_t historyBits;
    // Width of the field that counts the position codes of a block.
    uint8_t positionBits;
    // The farthest back a match of a sound stream reaches: for LZH the whole window (LHA's own
    // ring buffer is that large, twice the dictionary), for ARJ its dictionary, which its
    // position codes overshoot.
    uint32_t maxDistance;
};

inline constexpr LzssHuffmanMethod kLh4{14, 4, 1u << 14}; // 4 KiB dictionary
inline constexpr LzssHuffmanMethod kLh5{14, 4, 1u << 14}; // 8 KiB
inline constexpr LzssHuffmanMethod kLh6{16, 5, 1u << 16}; // 32 KiB
inline constexpr LzssHuffmanMethod kLh7{17, 5, 1u << 17}; // 64 KiB
inline constexpr LzssHuffmanMethod kLhx{20, 5, 1u << 20}; // 512 KiB
// ARJ's 26 624-byte dictionary with -lh7-'s position codes.
inline constexpr LzssHuffmanMethod kArjLz{17, 5, 26624};

class LzssHuffmanDecoder {
  public:
    LzssHuffmanDecoder();
    ~LzssHuffmanDecoder();
    LzssHuffmanDecoder(const LzssHuffmanDecoder&) = delete;
    LzssHuffmanDecoder& operator=(const LzssHuffmanDecoder&) = delete;

    // Decodes one member whose compressed bytes are all of `in`'s range into exactly outSize
    // bytes, given to `out` in large blocks. Ok only when the stream ends where the range ends
    // (at most the padding bits of its last byte unread). ReadError when the range cannot be
    // read; MemberCrc for a damaged stream: a table or code that means nothing, a match past
    // outSize or farther back than the method's maxDistance, a stream that needs more bytes than
    // the range holds or leaves whole bytes of it unread.
    Outcome decode(const LzssHuffmanMethod& method, InputStream& in, uint64_t outSize, Sink& out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace arc
