// Writes an LZH archive of one -lh5- member of zeros packed in blocks whose codes have one symbol
// each, as an Amiga-family LHA packs long runs:
//   pattern-lzh ARCHIVE COUNT matches    after a few literal zeros, every code is a match of 256
//                                        bytes from 3 or 4 bytes back (never from the byte just
//                                        before), the distances taking turns (one bit a code):
//                                        8 + 256 * COUNT zeros
//   pattern-lzh ARCHIVE COUNT literals   every code is the literal zero, which takes no bits:
//                                        COUNT zeros
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr unsigned kLeadingZeros = 8;
constexpr unsigned kMatchLength = 256;
constexpr unsigned kCodesPerBlock = 65535;

// Bits most significant first, as the -lh5- stream packs them.
class BitWriter {
  public:
    void put(uint32_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;) {
            current_ = static_cast<uint8_t>(current_ << 1 | ((value >> i) & 1));
            if (++count_ == 8) {
                bytes.push_back(current_);
                current_ = 0;
                count_ = 0;
            }
        }
    }
    void finish() {
        if (count_ > 0) put(0, 8 - count_);
    }
    std::vector<uint8_t> bytes;

  private:
    uint8_t current_ = 0;
    unsigned count_ = 0;
};

// A block whose three codes each have one symbol and so take no bits: `codes` of `symbol`, the
// matches' offsets from position code `position`.
void singleSymbolBlock(BitWriter& bits, unsigned codes, unsigned symbol, unsigned position) {
    bits.put(codes, 16);
    bits.put(0, 5); // the code lengths' code: one symbol,
    bits.put(0, 5); // (any)
    bits.put(0, 9); // the literal and length code: one symbol,
    bits.put(symbol, 9);
    bits.put(0, 4); // the position code: one symbol
    bits.put(position, 4);
}

void putLe(std::vector<uint8_t>& out, uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 4 ? argv[3] : "";
    if (kind != "matches" && kind != "literals") {
        std::fprintf(stderr, "usage: pattern-lzh ARCHIVE COUNT matches|literals\n");
        return 2;
    }
    const uint64_t count = std::strtoull(argv[2], nullptr, 10);
    const bool literals = kind == "literals";
    const uint64_t size = literals ? count : kLeadingZeros + kMatchLength * count;
    if (size > UINT32_MAX) {
        std::fprintf(stderr, "pattern-lzh: too many matches for a level 0 header\n");
        return 2;
    }

    BitWriter bits;
    if (!literals) singleSymbolBlock(bits, kLeadingZeros, 0, 0);
    for (uint64_t done = 0; done < count;) {
        const auto codes = static_cast<unsigned>(std::min<uint64_t>(kCodesPerBlock, count - done));
        if (literals) {
            singleSymbolBlock(bits, codes, 0, 0);
        } else {
            // Symbol 509 is a match of 256 bytes; position code 2 is an offset of 2 plus 1 bit.
            singleSymbolBlock(bits, codes, 256 + kMatchLength - 3, 2);
            for (unsigned i = 0; i < codes; ++i)
                bits.put(static_cast<uint32_t>((done + i) % 2), 1);
        }
        done += codes;
    }
    bits.finish();

    // A level 0 header; the CRC-16 of zeros is 0.
    const char name[] = "ZEROS";
    std::vector<uint8_t> header;
    header.insert(header.end(), {'-', 'l', 'h', '5', '-'});
    putLe(header, static_cast<uint32_t>(bits.bytes.size()), 4);
    putLe(header, static_cast<uint32_t>(size), 4);
    putLe(header, 0x5A210000, 4); // 2025-01-01 00:00 in MS-DOS time
    header.push_back(0x20);       // attribute
    header.push_back(0);          // level
    header.push_back(sizeof name - 1);
    header.insert(header.end(), name, name + sizeof name - 1);
    putLe(header, 0, 2);
    uint8_t sum = 0;
    for (uint8_t b : header)
        sum = static_cast<uint8_t>(sum + b);

    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const uint8_t lead[2] = {static_cast<uint8_t>(header.size()), sum};
    std::fwrite(lead, 1, 2, f);
    std::fwrite(header.data(), 1, header.size(), f);
    std::fwrite(bits.bytes.data(), 1, bits.bytes.size(), f);
    std::fputc(0, f); // the archive's end
    return std::fclose(f) == 0 ? 0 : 1;
}
