#include "archivers/lhcodec/lzss_huffman.h"

#include "archivers/common/fuzzing.h"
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

// How a Huffman code's look-up table holds a symbol and its code's length.
// The plain form: symbol << 5 | length; a length of 31 marks a prefix that no short code has.
struct PlainEntry {
    using Type = uint16_t;
    static constexpr Type kLong = 31;
    static Type make(unsigned symbol, unsigned len) { return static_cast<Type>(symbol << 5 | len); }
    static bool isLong(Type e) { return (e & 31u) == kLong; }
    static unsigned length(Type e) { return e & 31u; }
    static int symbol(Type e) { return e >> 5; }
};

// The literal and length code's form, as the fast loop reads it: the code's length (bits 0-4),
// then a literal (bit 8, the byte in bits 16-23) or a match (bit 9, its length in bits 16-24);
// neither marks a prefix that no short code has. A match whose position code lies whole in the
// table's bits after the length's code carries that too (see joinPositions): bit 10, the position
// code in bits 11-15, bits 0-4 the bits of both codes and of the position's extra bits, and the
// length code's own bits in bits 25-29, for the careful code.
struct LiteralEntry {
    using Type = uint32_t;
    static constexpr Type kLong = 0;
    static constexpr Type kLiteral = 1u << 8;
    static constexpr Type kMatch = 1u << 9;
    static constexpr Type kWithPosition = 1u << 10;
    static Type make(unsigned symbol, unsigned len) {
        return symbol < 256 ? len | kLiteral | symbol << 16
                            : len | kMatch | (symbol - 256 + kMinMatch) << 16;
    }
    static bool isLong(Type e) { return (e & (kLiteral | kMatch)) == 0; }
    static unsigned length(Type e) { return (e & kWithPosition) != 0 ? (e >> 25) & 31u : e & 31u; }
    static unsigned matchLength(Type e) { return (e >> 16) & 0x1FF; }
    static int symbol(Type e) {
        return (e & kLiteral) != 0 ? static_cast<int>((e >> 16) & 0xFF)
                                   : static_cast<int>(matchLength(e)) - kMinMatch + 256;
    }
};

// A canonical Huffman code: codes of up to kPrimaryBits bits resolve in one look-up, longer ones
// through the counts per length. A prefix that no short code has is a longer code, or none (the
// code may be incomplete).
template <unsigned kSymbols, unsigned kPrimaryBits, class Entry = PlainEntry> class HuffmanCode {
  public:
    using EntryType = typename Entry::Type;

    // A code of one symbol that takes no bits.
    void single(unsigned symbol) {
        std::fill(std::begin(primary), std::end(primary), Entry::make(symbol, 0));
        only_ = static_cast<int>(symbol);
    }
    // The symbol of a code of one symbol, which takes no bits; -1 for any other code.
    int onlySymbol() const { return only_; }
    // The entry for codes that begin with the kPrimaryBits bits at the top of `bits`.
    EntryType entry(uint64_t bits) const { return primary[bits >> (64 - kPrimaryBits)]; }

    // False when a length is over 16 or the lengths ask for more codes than there are. A code is
    // built for every block, so the build is kept short: lengths are tallied four at a time, so
    // that equal lengths in a row do not wait on each other's count, and the table is filled in
    // code order, a run of equal spans for each length.
    bool build(const uint8_t* lengths, unsigned n) {
        unsigned longest = 0;
        for (unsigned i = 0; i < n; ++i)
            longest = std::max<unsigned>(longest, lengths[i]);
        if (longest > kMaxCodeLength) return false;
        uint16_t tally[4][kMaxCodeLength + 1] = {};
        unsigned i = 0;
        for (; i + 4 <= n; i += 4)
            for (unsigned k = 0; k < 4; ++k)
                ++tally[k][lengths[i + k]];
        for (; i < n; ++i)
            ++tally[0][lengths[i]];
        int32_t left = 1;
        unsigned code = 0, index = 0;
        uint16_t slot[kMaxCodeLength + 1];
        for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
            const unsigned count = tally[0][len] + tally[1][len] + tally[2][len] + tally[3][len];
            left = left * 2 - static_cast<int32_t>(count);
            if (left < 0) return false;
            first_[len] = static_cast<uint16_t>(code);
            firstIndex_[len] = static_cast<uint16_t>(index);
            count_[len] = static_cast<uint16_t>(count);
            slot[len] = static_cast<uint16_t>(index);
            code = (code + count) << 1;
            index += count;
        }
        only_ = -1;
        // Symbols in code order: by length, then by symbol.
        slot[0] = static_cast<uint16_t>(index); // unused symbols go past the used ones
        for (unsigned symbol = 0; symbol < n; ++symbol)
            sorted_[slot[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
        // The short codes come first in code order, so they fill the table from its start, one
        // after another; the rest is the prefixes of the longer codes, and of none where the
        // code is incomplete.
        const unsigned filled =
            forEachShortCode([&](unsigned symbol, unsigned len, unsigned first, unsigned span) {
                std::fill_n(primary + first, span, Entry::make(symbol, len));
            });
        std::fill(primary + filled, std::end(primary), Entry::kLong);
        return true;
    }

    // Calls f(symbol, len, first, span) for each code of up to kPrimaryBits bits of the code
    // built last (not a code of one symbol), in code order: the `span` entries of the table
    // from `first` on begin with the code. Returns the end of the last.
    template <class F> unsigned forEachShortCode(F&& f) const {
        unsigned at = 0;
        for (unsigned len = 1; len <= kPrimaryBits; ++len) {
            const unsigned span = 1u << (kPrimaryBits - len);
            for (unsigned k = firstIndex_[len]; k < firstIndex_[len] + count_[len]; ++k) {
                f(sorted_[k], len, at, span);
                at += span;
            }
        }
        return at;
    }
    // The entries, for the forms that join codes (see joinPositions).
    EntryType* table() { return primary; }

    // Decodes the code at the top of `bits` (at least 16 of them valid) and takes its bits; -1
    // when no code starts there.
    int decode(uint64_t& bits, unsigned& count) const {
        const EntryType e = entry(bits);
        unsigned len = Entry::length(e);
        int symbol = Entry::symbol(e);
        if (Entry::isLong(e)) [[unlikely]] {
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

    EntryType primary[1u << kPrimaryBits] = {};
    int only_ = -1;
    uint16_t first_[kMaxCodeLength + 1] = {};
    uint16_t firstIndex_[kMaxCodeLength + 1] = {};
    uint16_t count_[kMaxCodeLength + 1] = {};
    uint16_t sorted_[kSymbols] = {}; // the used symbols in code order, then the unused ones
};

using LiteralLengthCode = HuffmanCode<kLiteralLengthCodes, 12, LiteralEntry>;
using SmallCode = HuffmanCode<32, 8>; // the code lengths' and the positions' codes

// The position code as the fast loop reads it: the top 8 bits give the distance without the
// extra bits that follow the code, and how to add them; 0 for a longer code, none, or a position
// farther back than the method's window (the loop leaves those to the careful code, which says
// why).
class PositionTable {
  public:
    // An entry: the code's bits (bits 0-7), 63 less the extra bits (8-15), the code's and the
    // extra bits together (16-23), the distance without the extra bits (32-63).
    // Made for every block, so each code's entry is made once and filled over the code's span,
    // which lies as in the code's own table: the short codes in code order from the start, then
    // the prefixes of the longer ones.
    void build(const SmallCode& code, unsigned maxPositionCode) {
        for (unsigned i = 0; i < 256;) {
            const uint16_t e = code.entry(uint64_t(i) << 56);
            const unsigned len = PlainEntry::length(e), p = e >> 5;
            if (PlainEntry::isLong(e)) {
                std::fill(entries_ + i, std::end(entries_), 0);
                break;
            }
            // Position code p > 1 means p - 1 more bits b: the offset is 2^(p-1) + b.
            const unsigned extra = p > 1 ? p - 1 : 0;
            const uint64_t offset = p > 1 ? uint64_t(1) << extra : p;
            const unsigned span = 256u >> len;
            std::fill_n(entries_ + i, span,
                        p > maxPositionCode
                            ? 0
                            : len | (63 - extra) << 8 | (len + extra) << 16 | (offset + 1) << 32);
            i += span;
        }
    }
    uint64_t operator[](uint64_t bits) const { return entries_[bits >> 56]; }
    // The distance of the match whose position code is at the top of `bits`, `e` its entry.
    static size_t distance(uint64_t e, uint64_t bits) {
        return static_cast<size_t>((e >> 32) + ((bits << (e & 0xFF)) >> ((e >> 8) & 0xFF) >> 1));
    }
    static unsigned bitsTaken(uint64_t e) { return (e >> 16) & 0xFF; }

  private:
    uint64_t entries_[256] = {};
};

// For position code p, the distance without the extra bits, and those bits' count, as the fast
// loop reads them for a match whose entry carries its position: bits 0-7 the extra bits, 8-15
// 63 less them, 32-63 the distance without them.
struct PositionBases {
    uint64_t at[32];
    constexpr PositionBases() : at{} {
        for (unsigned p = 0; p < 32; ++p) {
            // Position code p > 1 means p - 1 more bits b: the offset is 2^(p-1) + b.
            const unsigned extra = p > 1 ? p - 1 : 0;
            const uint64_t offset = p > 1 ? uint64_t{1} << extra : p;
            at[p] = extra | (63 - extra) << 8 | (offset + 1) << 32;
        }
    }
};
inline constexpr PositionBases kPositionBases{};

uint64_t loadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

} // namespace

// Where the fast loop stands: the bit stream, the codes left in the block, the window position.
struct FastRun {
    uint64_t bits;
    unsigned count;
    const uint8_t* next;
    unsigned left;
    size_t pos;
};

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
    PositionTable positionTable;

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
        if (!readSmallCode(lengthCode, kLengthCountBits, kLengthCodes, true) ||
            !readLiteralCode() ||
            !readSmallCode(positionCode, method.positionBits, (1u << method.positionBits) - 1,
                           false))
            return false;
        positionTable.build(positionCode, method.historyBits);
        if (blockLeft >= kJoinFrom) joinPositions(method.historyBits);
        return true;
    }

    // The joining touches up to all 4096 entries of the literal table, which a block of fewer
    // codes does not pay back: on ARJ's members of 24 KB (blocks of about 3 400 codes) it cost
    // 7 %, on LZH's blocks of 6 500 codes and more it saved up to 11 %. A fuzzer's inputs are
    // small, so there every block joins.
    static constexpr unsigned kJoinFrom = kFuzzing ? 0 : 4096;

    // to[i] += from[i] for i < n, a power of two: four at a time from four on.
    static void addSpan(uint32_t* to, const uint32_t* from, unsigned n) {
        using Four = uint32_t __attribute__((vector_size(16)));
        if (n < 4) {
            for (unsigned i = 0; i < n; ++i)
                to[i] += from[i];
            return;
        }
        for (unsigned i = 0; i < n; i += 4) {
            Four a, b;
            std::memcpy(&a, to + i, sizeof a);
            std::memcpy(&b, from + i, sizeof b);
            a += b;
            std::memcpy(to + i, &a, sizeof a);
        }
    }

    // Where a match's length code leaves room in the literal table's bits for the whole position
    // code after it, its entries take that code too: the next code is then one look-up nearer.
    // Done for every block, so in spans: the entries of a length code of `len` bits take, in
    // order, the positions found in every string of the k = 12 - len bits left, which are the
    // same for every length code of `len` bits, and which the position code's own spans give.
    void joinPositions(unsigned maxPositionCode) {
        if (literalCode.onlySymbol() >= 0) return; // a code of no bits: the runs' own path
        constexpr unsigned kBits = 12, kPositionBits = 8;
        // joins[2^k + r]: what joins to the entry of a length code of 12 - k bits that leaves
        // the k bits r: the position code in r with its own and its extra bits, or nothing
        // where r holds none whole (or one farther back than the method's window, which the
        // careful code reports).
        uint32_t joins[1u << kBits];
        unsigned made = 0; // bit k: the joins of k bits are made
        const auto join = [&](unsigned code, unsigned bits, unsigned k) -> uint32_t {
            if (code > maxPositionCode) return 0;
            const unsigned extra = code > 1 ? code - 1 : 0;
            return (bits + extra) | LiteralEntry::kWithPosition | code << 11 | (kBits - k) << 25;
        };
        const auto makeJoins = [&](unsigned k) {
            uint32_t* const to = joins + (1u << k);
            if (const int only = positionCode.onlySymbol(); only >= 0) {
                std::fill_n(to, 1u << k, join(static_cast<unsigned>(only), 0, k));
                return;
            }
            std::fill_n(to, 1u << k, 0);
            positionCode.forEachShortCode(
                [&](unsigned code, unsigned bits, unsigned first, unsigned) {
                    if (bits > k) return;
                    const unsigned at = k >= kPositionBits ? first << (k - kPositionBits)
                                                           : first >> (kPositionBits - k);
                    std::fill_n(to + at, 1u << (k - bits), join(code, bits, k));
                });
        };
        uint32_t* const entries = literalCode.table();
        literalCode.forEachShortCode(
            [&](unsigned symbol, unsigned len, unsigned first, unsigned span) {
                if (symbol < 256 || len == kBits) return;
                if ((made & span) == 0) {
                    made |= span;
                    makeJoins(kBits - len);
                }
                addSpan(entries + first, joins + span, span);
            });
    }

    // Far from the ends of the block, the chunk and the input, the codes go without bounds
    // checks, until `run` comes near `stop` in the window or meets anything out of the way (a
    // long code, damage, a match before the member's start), which it leaves undecoded to the
    // careful code, which checks everything and says what was wrong.
    FastRun decodeFast(FastRun run, uint8_t* buf, const uint8_t* inEnd, size_t stop,
                       uint64_t origin, const LzssHuffmanMethod& method) const {
        const uint32_t maxDistance = method.maxDistance;
        for (;;) {
            // The rounds that surely stay far from every end, counted once for all of them.
            if (run.pos >= stop || inEnd - run.next < 8 + kRoundIn) return run;
            const size_t rounds =
                std::min<size_t>({run.left / 2, (stop - run.pos) / kRoundOut,
                                  static_cast<size_t>(inEnd - run.next - 8) / kRoundIn});
            if (rounds == 0) return run;
            // Once the member has more bytes than a match can reach back, no match reaches
            // before its start; and where the dictionary is the whole window (LZH), the position
            // codes the table takes reach no farther.
            const bool farFromStart = run.pos + origin >= maxDistance;
            const bool wholeWindow = maxDistance >= uint32_t{1} << method.historyBits;
            bool done;
            if (farFromStart && wholeWindow)
                done = decodeRounds<false, false>(run, rounds, buf, origin, maxDistance);
            else if (farFromStart)
                done = decodeRounds<false, true>(run, rounds, buf, origin, maxDistance);
            else
                done = decodeRounds<true, true>(run, rounds, buf, origin, maxDistance);
            if (!done) return run;
        }
    }

    // A round takes at most two codes: at most 12 + 12 + 8 + 19 bits of input (7 bytes) and
    // 1 + kMaxMatch bytes of output.
    static constexpr size_t kRoundOut = 1 + kMaxMatch;
    static constexpr ptrdiff_t kRoundIn = 7;

    // Decodes `rounds` rounds; false when it stopped before a code out of the way. A function of
    // its own, so that its few locals stay in registers.
    template <bool kNearStart, bool kCheckDistance>
    [[gnu::noinline]] bool decodeRounds(FastRun& run, size_t rounds, uint8_t* buf, uint64_t origin,
                                        uint32_t maxDistance) const {
        uint64_t bits = run.bits;
        unsigned count = run.count;
        const uint8_t* next = run.next;
        unsigned left = run.left;
        size_t pos = run.pos;
        bool done = true;
        for (; rounds > 0; --rounds) {
            bits |= loadBigEndian64(next) >> count;
            next += (63 - count) >> 3;
            count |= 56;
            uint32_t e = literalCode.entry(bits);
            if ((e & LiteralEntry::kLiteral) != 0) {
                buf[pos++] = static_cast<uint8_t>(e >> 16);
                bits <<= e & 31u;
                count -= e & 31u;
                --left;
                // At least 44 bits are left, enough for a match: no refill before it.
                e = literalCode.entry(bits);
                if ((e & LiteralEntry::kLiteral) != 0) {
                    buf[pos++] = static_cast<uint8_t>(e >> 16);
                    bits <<= e & 31u;
                    count -= e & 31u;
                    --left;
                    continue;
                }
            }
            if ((e & LiteralEntry::kMatch) == 0) {
                done = false;
                break;
            }
            const unsigned matchLen = LiteralEntry::matchLength(e);
            size_t distance;
            unsigned taken;
            if ((e & LiteralEntry::kWithPosition) != 0) {
                // The position's code came with the length's; its extra bits follow both.
                const uint64_t q = kPositionBases.at[(e >> 11) & 31u];
                taken = e & 31u;
                const unsigned extra = q & 0xFF;
                distance = static_cast<size_t>(
                    (q >> 32) + ((bits << (taken - extra)) >> ((q >> 8) & 0xFF) >> 1));
            } else {
                const unsigned lengthBits = e & 31u;
                const uint64_t after = bits << lengthBits;
                const uint64_t p = positionTable[after];
                if (p == 0) {
                    done = false;
                    break;
                }
                distance = PositionTable::distance(p, after);
                taken = lengthBits + PositionTable::bitsTaken(p);
            }
            if ((kCheckDistance && distance > maxDistance) ||
                (kNearStart && distance > pos + origin)) {
                done = false;
                break;
            }
            bits <<= taken;
            count -= taken;
            --left;
            copyMatch(buf + pos, distance, matchLen);
            pos += matchLen;
        }
        run = {bits, count, next, left, pos};
        return done;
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
    const auto damaged = [&](arc::Reason what) {
        out.put(buf + flushed, pos - flushed);
        if (in.failed()) return Outcome::ReadError; // the source's failure has its own reason
        // Codes read past the data's end are the zeros the reader fills in: the data ran out.
        // Otherwise the damage was found in the byte of the last bit taken, counted from 1.
        const uint64_t taken = s.bitsTaken();
        if (taken > packedBits)
            return fail(Outcome::MemberCrc, arc::Reason::DataEndsEarlySized, {packedBits / 8});
        return fail(Outcome::MemberCrc, what,
                    {std::max<uint64_t>(1, (taken + 7) / 8), packedBits / 8});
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
            if (!s.readBlockHeader(method)) return damaged(arc::Reason::DamagedCodeTables);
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
        std::optional<arc::Reason> broken;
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
            // A block whose literal and length code has one symbol takes no bits for it: a run of
            // one literal, or, with a position code of one symbol and no extra bits, a run of
            // equal matches, which is one long match from the same distance.
            if (const int only = s.literalCode.onlySymbol(); only >= 0) {
                if (only < 256) {
                    const size_t n = std::min<size_t>(left, stop - pos);
                    std::memset(buf + pos, only, n);
                    pos += n;
                    left -= static_cast<unsigned>(n);
                    continue;
                }
                const int code = s.positionCode.onlySymbol();
                const size_t len = static_cast<size_t>(only) - 256 + kMinMatch;
                const size_t matches = std::min<size_t>(left, (stop - pos) / len);
                const size_t distance = static_cast<size_t>(code) + 1;
                if (code >= 0 && code <= 1 && matches > 0 && distance <= method.maxDistance &&
                    distance <= pos + origin) {
                    copyMatch(buf + pos, distance, matches * len);
                    pos += matches * len;
                    left -= static_cast<unsigned>(matches);
                    continue;
                }
            }
            const FastRun run =
                s.decodeFast({bits, count, next, left, pos}, buf, inEnd, stop, origin, method);
            bits = run.bits;
            count = run.count;
            next = run.next;
            left = run.left;
            pos = run.pos;
            if (pos >= stop || left == 0) continue;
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
                    broken = arc::Reason::DamagedNoLengthCode;
                    break;
                }
                buf[pos++] = static_cast<uint8_t>(symbol);
                continue;
            }
            const unsigned matchLen = static_cast<unsigned>(symbol) - 256 + kMinMatch;
            const int code = s.positionCode.decode(bits, count);
            if (code < 0) {
                broken = arc::Reason::DamagedNoPositionCode;
                break;
            }
            // Position code p > 1 means p - 1 more bits b: the offset is 2^(p-1) + b.
            size_t offset = static_cast<size_t>(code);
            if (code > 1) {
                if (static_cast<unsigned>(code) > maxPositionCode) {
                    broken = arc::Reason::DamagedMatchPastWindow;
                    break;
                }
                const unsigned extra = static_cast<unsigned>(code) - 1;
                offset = (size_t{1} << extra) | static_cast<size_t>(bits >> (64 - extra));
                bits <<= extra;
                count -= extra;
            }
            if (matchLen > outEnd - pos) {
                broken = arc::Reason::DamagedMatchPastSize;
                break;
            }
            const size_t distance = offset + 1;
            if (distance > method.maxDistance) {
                broken = arc::Reason::DamagedMatchPastDictionary;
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
        if (broken) return damaged(*broken);
    }

    out.put(buf + flushed, pos - flushed);
    if (in.failed()) return Outcome::ReadError;
    // The stream must end in the range's last byte: no bit past it, no whole byte left over.
    const uint64_t taken = s.bitsTaken();
    if (s.overrun() || taken > packedBits)
        return fail(Outcome::MemberCrc, arc::Reason::DataEndsEarlySized, {packedBits / 8});
    if (packedBits - taken >= 8)
        return fail(Outcome::MemberCrc, arc::Reason::DataBytesUnread,
                    {(packedBits - taken) / 8, packedBits / 8});
    return Outcome::Ok;
}

} // namespace arc
