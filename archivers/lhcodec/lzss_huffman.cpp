#include "archivers/lhcodec/lzss_huffman.h"

#include "archivers/common/match_copy.h"
#include "archivers/common/report.h"

#include <algorithm>
#include <cstring>

namespace arc {

namespace {

constexpr unsigned kMaxCodeLength = 16;
constexpr unsigned kLiteralLengthCodes = 510; // 256 literals, match lengths 3 to 256
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 256;
constexpr unsigned kLengthCodes = 19; // the code of the code lengths
constexpr unsigned kLengthCountBits = 5;
constexpr unsigned kLiteralCountBits = 9;

// Output is given to the sink in blocks of this size; the window keeps the history before them.
constexpr size_t kChunk = 512 * 1024;
// A match may run to the chunk's end by kMaxMatch bytes, and its copy writes past its own end.
constexpr size_t kSlack = kMaxMatch + kMatchCopySlack;
// Compressed bytes are read in blocks of at least the stream's own buffer size, which it then
// passes by, so each byte is copied once.
constexpr size_t kInput = 64 * 1024 + 16;

// A canonical Huffman code: codes of up to kPrimaryBits bits resolve in one look-up, longer ones
// through the counts per length. An entry is symbol << 5 | length; kLong marks a prefix that no
// short code has (a longer code, or none: the code may be incomplete).
template <unsigned kSymbols, unsigned kPrimaryBits> class HuffmanCode {
  public:
    static constexpr uint16_t kLong = 31;

    // A code of one symbol that takes no bits.
    void single(unsigned symbol) {
        std::fill(std::begin(primary), std::end(primary), static_cast<uint16_t>(symbol << 5));
    }

    // False when a length is over 16 or the lengths ask for more codes than there are.
    bool build(const uint8_t* lengths, unsigned n) {
        uint16_t count[kMaxCodeLength + 1] = {};
        for (unsigned i = 0; i < n; ++i) {
            if (lengths[i] > kMaxCodeLength) return false;
            ++count[lengths[i]];
        }
        count[0] = 0;
        int32_t left = 1;
        unsigned code = 0, index = 0;
        uint16_t next[kMaxCodeLength + 1];
        uint16_t slot[kMaxCodeLength + 1];
        for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
            left = left * 2 - count[len];
            if (left < 0) return false;
            first_[len] = static_cast<uint16_t>(code);
            firstIndex_[len] = static_cast<uint16_t>(index);
            count_[len] = count[len];
            next[len] = static_cast<uint16_t>(code);
            slot[len] = static_cast<uint16_t>(index);
            code = (code + count[len]) << 1;
            index += count[len];
        }
        std::fill(std::begin(primary), std::end(primary), kLong);
        for (unsigned symbol = 0; symbol < n; ++symbol) {
            const unsigned len = lengths[symbol];
            if (len == 0) continue;
            const unsigned c = next[len]++;
            sorted_[slot[len]++] = static_cast<uint16_t>(symbol);
            if (len <= kPrimaryBits) {
                const unsigned shift = kPrimaryBits - len;
                std::fill_n(primary + (c << shift), 1u << shift,
                            static_cast<uint16_t>(symbol << 5 | len));
            }
        }
        return true;
    }

    // Decodes the code at the top of `bits` (at least 16 of them valid) and takes its bits; -1
    // when no code starts there.
    int decode(uint64_t& bits, unsigned& count) const {
        const uint16_t entry = primary[bits >> (64 - kPrimaryBits)];
        unsigned len = entry & 31u;
        int symbol = entry >> 5;
        if (len == kLong) [[unlikely]] {
            symbol = decodeLong(static_cast<unsigned>(bits >> 48), len);
            if (symbol < 0) return -1;
        }
        bits <<= len;
        count -= len;
        return symbol;
    }

  private:
    // The symbol of a code longer than kPrimaryBits at the top of `top16`, its length in `len`;
    // -1 when there is none.
    int decodeLong(unsigned top16, unsigned& len) const {
        for (len = kPrimaryBits + 1; len <= kMaxCodeLength; ++len) {
            const unsigned offset = (top16 >> (kMaxCodeLength - len)) - first_[len];
            if (offset < count_[len]) return sorted_[firstIndex_[len] + offset];
        }
        return -1;
    }

    uint16_t primary[1u << kPrimaryBits] = {};
    uint16_t first_[kMaxCodeLength + 1] = {};
    uint16_t firstIndex_[kMaxCodeLength + 1] = {};
    uint16_t count_[kMaxCodeLength + 1] = {};
    uint16_t sorted_[kSymbols] = {};
};

using LiteralLengthCode = HuffmanCode<kLiteralLengthCodes, 12>;
using SmallCode = HuffmanCode<32, 8>; // the code lengths' and the positions' codes

uint64_t loadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

} // namespace

struct LzssHuffmanDecoder::State {
    // ---- the bit stream: the next bits at the top of `bits`, `count` of them valid ----
    uint64_t bits = 0;
    unsigned count = 0;
    const uint8_t* next = nullptr; // the next byte of input[] not yet in `bits`
    const uint8_t* end = nullptr;
    uint64_t loaded = 0;  // bytes read from the stream into input[]
    uint64_t padding = 0; // zero bytes put in `bits` past the end of the stream
    InputStream* in = nullptr;
    uint8_t input[kInput];

    // ---- the codes of the current block ----
    unsigned blockLeft = 0;
    SmallCode lengthCode;
    LiteralLengthCode literalCode;
    SmallCode positionCode;

    // ---- the window: history, then the output not yet given to the sink ----
    std::unique_ptr<uint8_t[]> window;
    size_t windowHistory = 0;

    void start(InputStream& stream) {
        in = &stream;
        bits = 0;
        count = 0;
        next = end = input;
        loaded = 0;
        padding = 0;
        blockLeft = 0;
    }

    // Fills `bits` to 56 to 63 valid bits: eight bytes at once while the buffer holds them
    // (the bits of a byte loaded twice are the same, so or-ing them in again changes nothing).
    void refill() {
        if (end - next >= 8) {
            bits |= loadBigEndian64(next) >> count;
            next += (63 - count) >> 3;
            count |= 56;
            return;
        }
        refillSlowly();
    }

    void refillSlowly() {
        if (in != nullptr && end - next < 8) {
            // Keep the few bytes left and read the next block behind them.
            const size_t left = static_cast<size_t>(end - next);
            std::memmove(input, next, left);
            const size_t got = in->read(input + left, sizeof input - left);
            loaded += got;
            next = input;
            end = input + left + got;
            if (got == 0) in = nullptr; // the range is used up (or failed): only padding follows
            if (end - next >= 8) {
                refill();
                return;
            }
        }
        while (count < 56) {
            uint64_t byte = 0;
            if (next < end) {
                byte = *next++;
            } else {
                ++padding;
            }
            bits |= byte << (56 - count);
            count += 8;
        }
    }

    unsigned peek(unsigned n) const { return static_cast<unsigned>(bits >> (64 - n)); }
    void consume(unsigned n) {
        bits <<= n;
        count -= n;
    }
    // n from 1 to 16 bits, refilling first.
    unsigned take(unsigned n) {
        if (count < n) refill();
        const unsigned v = peek(n);
        consume(n);
        return v;
    }

    // Bits taken past the end of the range.
    bool overrun() const { return padding * 8 > count; }
    // Bits of the range taken so far.
    uint64_t bitsTaken() const {
        const uint64_t passed = loaded - static_cast<uint64_t>(end - next) + padding;
        return passed * 8 - count;
    }

    template <typename Code> int decodeSymbol(const Code& code) {
        if (count < kMaxCodeLength) refill();
        return code.decode(bits, count);
    }

    // A code length of the length code or the position code: 3 bits, and 7 continued by one
    // more for every 1 bit that follows.
    int readLength() {
        unsigned len = take(3);
        if (len == 7) {
            while (take(1) == 1) {
                if (++len > kMaxCodeLength) return -1;
            }
        }
        return static_cast<int>(len);
    }

    // The length code, or the position code: a count of lengths, then each length; a count of 0
    // gives a code of one symbol. The length code has a 2-bit count of zero lengths after its
    // third length.
    bool readSmallCode(SmallCode& code, unsigned countBits, unsigned maxSymbols,
                       bool lengthCodeGap) {
        const unsigned n = take(countBits);
        if (n == 0) {
            code.single(take(countBits));
            return true;
        }
        if (n > maxSymbols) return false;
        uint8_t lengths[32] = {};
        for (unsigned i = 0; i < n;) {
            const int len = readLength();
            if (len < 0) return false;
            lengths[i++] = static_cast<uint8_t>(len);
            if (lengthCodeGap && i == 3) i += take(2);
        }
        return code.build(lengths, n);
    }

    bool readLiteralCode() {
        const unsigned n = take(kLiteralCountBits);
        if (n == 0) {
            const unsigned symbol = take(kLiteralCountBits);
            if (symbol >= kLiteralLengthCodes) return false;
            literalCode.single(symbol);
            return true;
        }
        if (n > kLiteralLengthCodes) return false;
        uint8_t lengths[kLiteralLengthCodes] = {};
        for (unsigned i = 0; i < n;) {
            const int symbol = decodeSymbol(lengthCode);
            if (symbol < 0) return false;
            if (symbol <= 2) {
                // Runs of unused symbols: one, 3 to 18, or 20 to 531, cut at the count.
                unsigned run = 1;
                if (symbol == 1) run = take(4) + 3;
                if (symbol == 2) run = take(kLiteralCountBits) + 20;
                i += std::min(run, n - i);
            } else {
                if (symbol - 2 > static_cast<int>(kMaxCodeLength)) return false;
                lengths[i++] = static_cast<uint8_t>(symbol - 2);
            }
        }
        return literalCode.build(lengths, n);
    }

    bool readBlockHeader(const LzssHuffmanMethod& method) {
        if (overrun()) return false;
        blockLeft = take(16);
        return readSmallCode(lengthCode, kLengthCountBits, kLengthCodes, true) &&
               readLiteralCode() &&
               readSmallCode(positionCode, method.positionBits, (1u << method.positionBits) - 1,
                             false);
    }

    void ensureWindow(size_t history) {
        if (window && windowHistory >= history) return;
        // Not cleared: nothing before a member's first byte is ever read (see decode).
        window = std::make_unique_for_overwrite<uint8_t[]>(history + kChunk + kSlack);
        windowHistory = history;
    }
};

LzssHuffmanDecoder::LzssHuffmanDecoder() : state_(std::make_unique<State>()) {}
LzssHuffmanDecoder::~LzssHuffmanDecoder() = default;

Outcome LzssHuffmanDecoder::decode(const LzssHuffmanMethod& method, InputStream& in,
                                   uint64_t outSize, Sink& out) {
    State& s = *state_;
    const uint64_t packedBits = in.remaining() * 8;
    const size_t history = size_t{1} << method.historyBits;
    s.ensureWindow(history);
    s.start(in);

    // The window holds the last `history` bytes before buf[pos - history .. pos); the member's
    // output byte number k lies at buf[k - origin].
    uint8_t* const buf = s.window.get();
    const size_t chunkEnd = history + kChunk;
    size_t pos = history;
    size_t flushed = pos;
    uint64_t origin = 0 - static_cast<uint64_t>(history); // produced = pos + origin
    const unsigned maxPositionCode = method.historyBits;
    // What was decoded before the damage still goes out, as far as it got.
    const auto damaged = [&](const char* what) {
        out.put(buf + flushed, pos - flushed);
        if (in.failed()) return Outcome::ReadError; // the source's failure has its own reason
        return fail(Outcome::MemberCrc, "the compressed data is damaged at byte %llu of %llu: %s",
                    llu(s.bitsTaken() / 8), llu(packedBits / 8), what);
    };

    for (;;) {
        const uint64_t produced = pos + origin;
        if (produced == outSize) break;
        if (pos >= chunkEnd) {
            out.put(buf + flushed, pos - flushed);
            std::memmove(buf, buf + pos - history, history);
            origin += pos - history;
            pos = flushed = history;
            continue;
        }
        if (s.blockLeft == 0) {
            if (!s.readBlockHeader(method)) return damaged("a block's code tables mean nothing");
            continue;
        }
        const uint64_t remaining = outSize - produced;
        // Where the member's output ends in the window, if it ends in this chunk.
        const size_t outEnd =
            remaining < chunkEnd - pos ? pos + static_cast<size_t>(remaining) : SIZE_MAX;
        const size_t stop = std::min(outEnd, chunkEnd);

        // The codes, kept in locals so they stay in registers.
        uint64_t bits = s.bits;
        unsigned count = s.count;
        const uint8_t* next = s.next;
        const uint8_t* inEnd = s.end;
        unsigned left = s.blockLeft;
        const char* broken = nullptr;
        const auto save = [&] {
            s.bits = bits;
            s.count = count;
            s.next = next;
        };
        const auto load = [&] {
            bits = s.bits;
            count = s.count;
            next = s.next;
            inEnd = s.end;
        };
        while (pos < stop && left > 0) {
            --left;
            // One refill serves a whole match: 16 + 16 + at most 19 bits.
            if (inEnd - next >= 8) {
                bits |= loadBigEndian64(next) >> count;
                next += (63 - count) >> 3;
                count |= 56;
            } else {
                save();
                s.refillSlowly();
                load();
            }
            const int symbol = s.literalCode.decode(bits, count);
            if (symbol < 256) {
                if (symbol < 0) {
                    broken = "no literal or length code starts there";
                    break;
                }
                buf[pos++] = static_cast<uint8_t>(symbol);
                continue;
            }
            const unsigned matchLen = static_cast<unsigned>(symbol) - 256 + kMinMatch;
            const int code = s.positionCode.decode(bits, count);
            if (code < 0) {
                broken = "no position code starts there";
                break;
            }
            // Position code p > 1 means p - 1 more bits b: the offset is 2^(p-1) + b.
            size_t offset = static_cast<size_t>(code);
            if (code > 1) {
                if (static_cast<unsigned>(code) > maxPositionCode) {
                    broken = "a match reaches farther back than the method's window";
                    break;
                }
                const unsigned extra = static_cast<unsigned>(code) - 1;
                offset = (size_t{1} << extra) | static_cast<size_t>(bits >> (64 - extra));
                bits <<= extra;
                count -= extra;
            }
            if (matchLen > outEnd - pos) {
                broken = "a match runs past the member's original size";
                break;
            }
            const size_t distance = offset + 1;
            if (distance > method.maxDistance) {
                broken = "a match reaches farther back than the method's dictionary";
                break;
            }
            if (distance > pos + origin) {
                // Reaching before the member's first byte: LHA's window starts out as spaces.
                const uint64_t at = pos + origin;
                for (unsigned i = 0; i < matchLen; ++i)
                    buf[pos + i] = at + i < distance ? ' ' : buf[pos + i - distance];
            } else {
                copyMatch(buf + pos, distance, matchLen);
            }
            pos += matchLen;
        }
        save();
        s.blockLeft = left;
        if (broken != nullptr) return damaged(broken);
    }

    out.put(buf + flushed, pos - flushed);
    if (in.failed()) return Outcome::ReadError;
    // The stream must end in the range's last byte: no bit past it, no whole byte left over.
    const uint64_t taken = s.bitsTaken();
    if (s.overrun() || taken > packedBits)
        return fail(Outcome::MemberCrc,
                    "the compressed data ends before the original size is decoded (%llu bytes)",
                    llu(packedBits / 8));
    if (packedBits - taken >= 8)
        return fail(Outcome::MemberCrc,
                    "the compressed data ends with %llu of its %llu packed bytes unread",
                    llu((packedBits - taken) / 8), llu(packedBits / 8));
    return Outcome::Ok;
}

} // namespace arc
