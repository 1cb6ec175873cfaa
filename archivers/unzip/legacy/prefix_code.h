#pragma once
// A prefix code read from the bit stream, code words sent first bit first (deflate's Huffman
// codes, implode's Shannon-Fano codes). Built from the symbols of each length in the order of
// their code values; a first-level table answers codes up to kTableBits long at one look, longer
// ones are matched a bit at a time against the ranges of each length.

#include "archivers/unzip/legacy/bit_reader.h"
#include <cstdint>

namespace unzip {

class PrefixCode {
  public:
    static constexpr unsigned kMaxBits = 16;
    static constexpr unsigned kMaxSymbols = 288;

    // count[len] symbols have code words of len bits (len 1 to kMaxBits), the first of them the
    // value first[len]; symbols lists them length by length in ascending code order. The caller
    // has checked that the words form a prefix code. A code without symbols is allowed: every
    // decode of it then fails.
    void build(const uint16_t count[kMaxBits + 1], const uint32_t first[kMaxBits + 1],
               const uint16_t* symbols);

    // The next symbol, or -1 when the bits are no code word (or the input ran out: see isShort).
    int decode(BitReader& bits) const {
        uint32_t look = bits.peek(kTableBits);
        Entry entry = table_[look];
        if (entry.length == 0) return decodeLong(bits);
        bits.skip(entry.length);
        return entry.symbol;
    }

    struct Entry {
        uint16_t symbol;
        uint8_t length; // 0: longer than kTableBits, or no code word
    };
    // The code word at the start of `bits` (the next bits of the stream, first bit lowest) when it
    // is one of the short ones decode() finds at one look; length 0 otherwise.
    Entry quick(uint64_t bits) const { return table_[bits & ((1u << kTableBits) - 1)]; }

  private:
    static constexpr unsigned kTableBits = 10;
    int decodeLong(BitReader& bits) const;

    Entry table_[1u << kTableBits];
    uint16_t count_[kMaxBits + 1];
    uint32_t first_[kMaxBits + 1];
    uint16_t offset_[kMaxBits + 1]; // index in symbols_ of each length's first symbol
    uint16_t symbols_[kMaxSymbols];
    unsigned maxLength_ = 0;
};

// A canonical Huffman code (deflate) from its code lengths (0: symbol unused). False for an
// over-subscribed set, and for an incomplete one unless allowIncomplete (deflate accepts a
// literal or distance code with a single word of one bit, or none).
bool buildCanonical(PrefixCode& code, const uint8_t* lengths, unsigned n, bool allowIncomplete);

} // namespace unzip
