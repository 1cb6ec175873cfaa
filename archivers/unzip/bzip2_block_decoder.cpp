#include "archivers/unzip/bzip2_block_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <isa-l/crc.h>
#include <new>
#include <sys/mman.h>
#include <vector>

// The table old bzip2 versions drew the bytes they flipped in a "randomised" block from; libbz2
// exports it.
extern "C" const int32_t BZ2_rNums[512];

namespace unzip {

namespace {

constexpr unsigned kTableBits = 10;   // bits of a code looked up at once
constexpr unsigned kLongestCode = 20; // libbz2 reads a 21st bit before it gives up on a code
constexpr unsigned kCodeLengths = 23; // lengths a table of limits holds, as libbz2's
constexpr unsigned kGroupSize = 50;   // symbols coded with one table
constexpr unsigned kMaxGroups = 6;
constexpr unsigned kMaxSelectors = 2 + 900000 / kGroupSize;
constexpr unsigned kMaxAlphabet = 258;
constexpr uint32_t kRunLimit = 2 * 1024 * 1024; // the weight of a run symbol libbz2 refuses
// A step of the run-length stage writes at most this much past its start: 8 bytes copied at once,
// or a run of 4 and a count of 255.
constexpr size_t kOutputSlack = 512;

__extension__ typedef unsigned __int128 Word128;

uint64_t loadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// The stream's bits, most significant first, with zero bits read past its end; position() tells
// how far it was read, so that a read past the end counts as libbz2's wanting more input.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint64_t position() const { return next_ * 8 - count_; }
    bool overran() const { return position() > uint64_t{size_} * 8; }

    // At least 56 bits in the window.
    void refill() {
        if (next_ + 8 <= size_) [[likely]] {
            window_ |= loadBigEndian64(data_ + next_) >> count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            const uint64_t byte = next_ < size_ ? data_[next_] : 0;
            window_ |= byte << (56 - count_);
            ++next_;
            count_ += 8;
        }
    }
    void ensure(unsigned n) {
        if (count_ < n) refill();
    }
    // The next n bits (1 to 32), with ensure(n) done.
    uint32_t peek(unsigned n) const { return static_cast<uint32_t>(window_ >> (64 - n)); }
    void skip(unsigned n) {
        window_ <<= n;
        count_ -= n;
    }
    uint32_t get(unsigned n) {
        ensure(n);
        const uint32_t v = peek(n);
        skip(n);
        return v;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 0; // the next byte to enter the window
    uint64_t window_ = 0;
    unsigned count_ = 0; // bits in the window, from its top
};

// One of a block's Huffman tables, decoded as libbz2 decodes it: a code is the shortest prefix
// whose value is at most the limit of its length. libbz2 takes any lengths from 1 to 20, a code
// with unused values or with too many, so the limits are kept as it makes them and codes that do
// not end within the first kTableBits bits are read as it reads them, bit by bit.
struct Group {
    // For each value of the next kTableBits bits: the symbol << 5 | its code's length, or 0 when
    // the code is longer.
    uint16_t table[1u << kTableBits];
    int32_t limit[kCodeLengths];
    int32_t base[kCodeLengths];
    uint16_t perm[kMaxAlphabet];
    unsigned minLen;

    void build(const uint8_t* lengths, unsigned alphabet) {
        unsigned minL = 32, maxL = 0;
        for (unsigned i = 0; i < alphabet; ++i) {
            minL = std::min<unsigned>(minL, lengths[i]);
            maxL = std::max<unsigned>(maxL, lengths[i]);
        }
        minLen = minL;
        unsigned pp = 0;
        for (unsigned len = minL; len <= maxL; ++len)
            for (unsigned s = 0; s < alphabet; ++s)
                if (lengths[s] == len) perm[pp++] = static_cast<uint16_t>(s);
        std::fill(std::begin(base), std::end(base), 0);
        for (unsigned s = 0; s < alphabet; ++s)
            ++base[lengths[s] + 1];
        for (unsigned i = 1; i < kCodeLengths; ++i)
            base[i] += base[i - 1];
        std::fill(std::begin(limit), std::end(limit), 0);
        int32_t vec = 0;
        for (unsigned len = minL; len <= maxL; ++len) {
            vec += base[len + 1] - base[len];
            limit[len] = vec - 1;
            vec <<= 1;
        }
        for (unsigned len = minL + 1; len <= maxL; ++len)
            base[len] = ((limit[len - 1] + 1) << 1) - base[len];

        // The codes of each length that ends within the table: values from the first past the
        // shorter lengths' limit to this length's limit.
        std::fill(std::begin(table), std::end(table), 0);
        for (unsigned len = minL; len <= std::min(maxL, kTableBits); ++len) {
            const int64_t first = len == minL ? 0 : (int64_t{limit[len - 1]} + 1) << 1;
            const int64_t last = std::min<int64_t>(limit[len], (int64_t{1} << len) - 1);
            for (int64_t code = first; code <= last; ++code) {
                const auto entry = static_cast<uint16_t>(perm[code - base[len]] << 5 | len);
                const unsigned shift = kTableBits - len;
                std::fill(table + (code << shift), table + ((code + 1) << shift), entry);
            }
        }
    }

    // A code longer than the table's bits, or one that never ends: the symbol, or -1 once the
    // 21st bit is read.
    int slowSymbol(BitReader& in) const {
        unsigned zn = std::max(minLen, kTableBits + 1);
        for (;;) {
            if (zn > kLongestCode) {
                in.skip(kLongestCode + 1);
                return -1;
            }
            const auto zvec = static_cast<int32_t>(in.peek(zn));
            if (zvec <= limit[zn]) {
                in.skip(zn);
                const int32_t at = zvec - base[zn];
                if (at < 0 || at >= static_cast<int32_t>(kMaxAlphabet)) return -1;
                return perm[at];
            }
            ++zn;
        }
    }

    [[gnu::always_inline]] int symbol(BitReader& in) const {
        in.ensure(kLongestCode + 1);
        const uint16_t entry = table[in.peek(kTableBits)];
        if (entry & 31) [[likely]] {
            in.skip(entry & 31);
            return entry >> 5;
        }
        return slowSymbol(in);
    }
};

// Moves the n-th byte of the list to its front and gives it.
inline uint8_t moveToFront(uint8_t* list, unsigned n) {
    if (n < 16) {
        Word128 v;
        std::memcpy(&v, list, sizeof v);
        const auto byte = static_cast<uint8_t>(v >> (8 * n));
        const Word128 above = ~Word128{0} << 8 << (8 * n);
        v = (v & above) | ((v << 8) & ~above) | byte;
        std::memcpy(list, &v, sizeof v);
        return byte;
    }
    const uint8_t byte = list[n];
    std::memmove(list + 1, list, n);
    list[0] = byte;
    return byte;
}

// The inverse Burrows-Wheeler transform, as libbz2 walks it: from origPtr, each entry of `tt`
// gives a byte of the block and the position of the next. One walk is a chain of dependent loads
// that miss the cache; several at once keep that many in flight. A sound block is one cycle
// through all its positions, so walks started at other positions each give a piece of it, up to
// the start of another walk, and the pieces are put in order behind the one from origPtr. Where
// they do not make one cycle (a damaged block) the block is walked once from origPtr, as libbz2
// walks it.
constexpr unsigned kWalks = 16;
constexpr uint32_t kWalkStart = 0x80000000; // above a position where a walk starts
constexpr size_t kChunk = 4096;             // a walk writes its piece in chunks of this size

struct WalkPool {
    uint8_t* chunks = nullptr;
    static size_t size(size_t blockSize) { return blockSize + (kWalks + 1) * kChunk; }
};

// Walks the block of n entries into bytes[0, n], bytes[n] being the byte the walk gives after
// the last.
void walk(uint32_t* tt, uint32_t n, uint32_t origPtr, uint8_t* bytes, const WalkPool& pool) {
    // The walks' starts: origPtr, and others spread over the block where it is large.
    uint32_t start[kWalks];
    unsigned walks = 1;
    start[0] = origPtr;
    const unsigned wanted = std::clamp<uint32_t>(n / 16384, 1, kWalks);
    for (unsigned i = 1; i < wanted; ++i) {
        const auto s = static_cast<uint32_t>(uint64_t{n} * i / wanted);
        if (s != origPtr) start[walks++] = s;
    }
    for (unsigned i = 0; i < walks; ++i)
        tt[start[i]] |= kWalkStart;

    // Each walk's chunks are those it took, in order; its last one holds `last` bytes.
    const size_t chunkCount = pool.size(n) / kChunk;
    std::vector<uint8_t> owner(chunkCount);
    size_t nextChunk = 0;
    uint32_t position[kWalks], length[kWalks] = {};
    unsigned id[kWalks], following[kWalks];
    uint8_t *out[kWalks], *end[kWalks];
    const auto takeChunk = [&](unsigned a) {
        owner[nextChunk] = static_cast<uint8_t>(id[a]);
        out[a] = pool.chunks + nextChunk * kChunk;
        end[a] = out[a] + kChunk;
        ++nextChunk;
    };
    for (unsigned a = 0; a < walks; ++a) {
        id[a] = a;
        position[a] = (tt[start[a]] & ~kWalkStart) >> 8;
        takeChunk(a);
    }
    for (unsigned active = walks; active > 0;) {
        for (unsigned a = 0; a < active;) {
            const uint32_t e = tt[position[a]];
            *out[a]++ = static_cast<uint8_t>(e);
            ++length[id[a]];
            if (e & kWalkStart) [[unlikely]] {
                // This walk reached another's start: its piece is followed by that one's.
                const unsigned w = id[a];
                following[w] =
                    static_cast<unsigned>(std::find(start, start + walks, position[a]) - start);
                --active;
                id[a] = id[active];
                position[a] = position[active];
                out[a] = out[active];
                end[a] = end[active];
                continue;
            }
            position[a] = (e & ~kWalkStart) >> 8;
            if (out[a] == end[a]) [[unlikely]]
                takeChunk(a);
            ++a;
        }
    }
    for (unsigned i = 0; i < walks; ++i)
        tt[start[i]] &= ~kWalkStart;

    // The pieces in order from origPtr's: one cycle through the block when their lengths add up.
    uint64_t total = 0;
    unsigned w = 0;
    do {
        total += length[w];
        w = following[w];
    } while (w != 0 && total <= n);
    if (total == n) {
        uint8_t* to = bytes;
        w = 0;
        do {
            uint32_t left = length[w];
            for (size_t c = 0; left > 0; ++c) {
                if (c >= nextChunk) break;
                if (owner[c] != w) continue;
                const uint32_t take = std::min<uint32_t>(left, kChunk);
                std::memcpy(to, pool.chunks + c * kChunk, take);
                to += take;
                left -= take;
            }
            w = following[w];
        } while (w != 0);
        bytes[n] = bytes[0];
        return;
    }
    uint32_t p = tt[origPtr] >> 8;
    for (uint32_t k = 0; k <= n; ++k) {
        const uint32_t e = tt[p];
        bytes[k] = static_cast<uint8_t>(e);
        p = e >> 8;
    }
}

} // namespace

struct Bzip2BlockDecoder::State {
    // Per byte of the block: its byte, with the walk's next position above it; the walks' pieces
    // of the block; the block's bytes in order, and one more as the walk goes on. All in one
    // allocation on huge pages where the system gives them: the walks jump all over these 5 MB,
    // and with small pages nearly every step would miss the TLB too.
    uint32_t* forward = nullptr;
    WalkPool pool;
    uint8_t* bytes = nullptr;
    std::unique_ptr<void, decltype(&std::free)> memory{nullptr, &std::free};
    size_t capacity = 0;
    std::vector<uint8_t> out;
    Group groups[kMaxGroups];
    uint8_t selectors[kMaxSelectors];
    uint8_t lengths[kMaxAlphabet];

    void reserve(size_t blockSize, size_t piece) {
        if (blockSize > capacity) {
            constexpr size_t kHugePage = 2 << 20;
            const size_t size = (blockSize * (2 * sizeof(uint32_t) + 1) + 8 + kHugePage - 1) /
                                kHugePage * kHugePage;
            memory.reset();
            capacity = 0;
            memory.reset(std::aligned_alloc(kHugePage, size));
            if (!memory) throw std::bad_alloc();
            madvise(memory.get(), size, MADV_HUGEPAGE);
            forward = static_cast<uint32_t*>(memory.get());
            bytes = reinterpret_cast<uint8_t*>(forward + blockSize);
            pool.chunks = bytes + blockSize + 8;
            capacity = blockSize;
        }
        if (out.size() < piece + kOutputSlack) out.resize(piece + kOutputSlack);
    }
};

namespace {

// The output side: bytes go out in pieces of `piece`, a piece only once a byte follows it, as
// libbz2 returns a full piece only when it has more to write; each block's CRC is taken as its
// bytes go.
class Output {
  public:
    Output(std::vector<uint8_t>& buffer, size_t piece, const Bzip2BlockDecoder::Emit& emit)
        : buffer_(buffer.data()), piece_(piece), emit_(emit) {}

    // Room for kOutputSlack bytes at least.
    uint8_t* at() { return buffer_ + used_; }
    void advance(size_t n) { used_ += n; }
    // Sends out the full pieces that have bytes behind them; false when the receiver wants no more.
    bool flush() {
        if (used_ <= piece_) return true;
        crc_ = crc32_ieee(crc_, buffer_ + crcFrom_, used_ - crcFrom_);
        while (used_ > piece_) {
            if (!emit_(buffer_, piece_)) return false;
            produced_ += piece_;
            used_ -= piece_;
            std::memmove(buffer_, buffer_ + piece_, used_);
        }
        crcFrom_ = used_;
        return true;
    }
    // The CRC of the block's bytes so far, which then starts anew.
    uint32_t endBlock() {
        const uint32_t crc = crc32_ieee(crc_, buffer_ + crcFrom_, used_ - crcFrom_);
        crc_ = 0;
        crcFrom_ = used_;
        return crc;
    }
    // All that is held goes out.
    bool finish() {
        if (used_ == 0) return true;
        produced_ += used_;
        const bool more = emit_(buffer_, used_);
        used_ = crcFrom_ = 0;
        return more;
    }
    // libbz2 loses the bytes it wrote in the call that finds a block's runs damaged: those of the
    // last piece.
    void dropPiece() { used_ = crcFrom_ = 0; }
    uint64_t produced() const { return produced_; }

  private:
    uint8_t* buffer_;
    size_t piece_;
    const Bzip2BlockDecoder::Emit& emit_;
    size_t used_ = 0;
    size_t crcFrom_ = 0;
    uint32_t crc_ = 0;
    uint64_t produced_ = 0;
};

enum class Step { Next, Fail, Stop };

// The bytes of a block in order, bytes[0, n), undone from their run lengths onto the output as
// libbz2 undoes them: four equal bytes and a count. bytes[n] is the byte the walk gives after the
// block's last, which libbz2 takes as the count of four equal bytes at the block's end, and then
// finds the block damaged.
Step undoRuns(const uint8_t* bytes, size_t n, Output& out, bool& damaged) {
    size_t s = 0;
    // Eight bytes at a time while a run and its count lie within the block.
    while (s + 8 <= n) {
        if (!out.flush()) return Step::Stop;
        // Byte k of d, counted from the top, is zero where bytes s + k and s + k + 1 are equal.
        const uint64_t x = loadBigEndian64(bytes + s);
        const uint64_t d = x ^ (x << 8);
        const uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
        const uint64_t zero = ~(((d & low7) + low7) | d | low7);
        // Three equal pairs in a row: four equal bytes from byte k, for k from 0 to 4.
        const uint64_t starts = zero & (zero << 8) & (zero << 16) & 0xFFFFFFFFFF000000;
        uint8_t* dst = out.at();
        std::memcpy(dst, bytes + s, 8);
        if (starts == 0) {
            out.advance(5);
            s += 5;
            continue;
        }
        const unsigned k = static_cast<unsigned>(__builtin_clzll(starts)) / 8;
        const uint8_t count = bytes[s + k + 4];
        if (s + k + 4 >= n) {
            out.advance(k);
            s += k;
            break;
        }
        std::memset(dst + k, bytes[s + k], 4 + size_t{count});
        out.advance(k + 4 + count);
        s += k + 5;
    }
    // The rest a byte at a time, as libbz2 goes.
    while (s < n) {
        if (!out.flush()) return Step::Stop;
        uint8_t* dst = out.at();
        const uint8_t ch = bytes[s];
        size_t same = 1;
        while (same < 4 && s + same < n && bytes[s + same] == ch)
            ++same;
        if (same < 4) {
            std::memset(dst, ch, same);
            out.advance(same);
            s += same;
            continue;
        }
        const uint8_t count = bytes[s + 4];
        std::memset(dst, ch, 4 + size_t{count});
        out.advance(4 + size_t{count});
        s += 5;
    }
    if (!out.flush()) return Step::Stop;
    damaged = s > n;
    return Step::Next;
}

} // namespace

Bzip2BlockDecoder::Bzip2BlockDecoder() : state_(std::make_unique<State>()) {}
Bzip2BlockDecoder::~Bzip2BlockDecoder() = default;

Bzip2Run Bzip2BlockDecoder::decode(const uint8_t* stream, size_t size, size_t piece,
                                   const Emit& emit) {
    State& st = *state_;
    BitReader in(stream, size);
    Bzip2Run run;
    // Each failure is libbz2's at the same bit, unless the bits it needed go past the stream's
    // end: then libbz2 would have asked for more before it got there.
    const auto ended = [&](int ret) {
        if (in.overran()) {
            run.ret = BZ_OK;
            run.consumed = size;
        } else {
            run.ret = ret;
            run.consumed = static_cast<size_t>((in.position() + 7) / 8);
        }
        return run;
    };

    for (const char magic : {'B', 'Z', 'h'})
        if (in.get(8) != static_cast<uint8_t>(magic)) return ended(BZ_DATA_ERROR_MAGIC);
    const uint32_t digit = in.get(8);
    if (digit < '1' || digit > '9') return ended(BZ_DATA_ERROR_MAGIC);
    const uint32_t level = digit - '0';
    const uint32_t blockMax = 100000 * level;
    if (!in.overran()) st.reserve(blockMax, piece);
    Output out(st.out, piece, emit);
    const auto sent = [&](int ret) {
        if (!out.finish()) return run;
        run.produced = out.produced();
        return ended(ret);
    };

    uint32_t combined = 0;
    for (;;) {
        const uint32_t first = in.get(8);
        if (first == 0x17) {
            for (const uint8_t b : {0x72, 0x45, 0x38, 0x50, 0x90})
                if (in.get(8) != b) return sent(BZ_DATA_ERROR);
            const uint32_t stored = in.get(16) << 16 | in.get(16);
            return sent(stored == combined ? BZ_STREAM_END : BZ_DATA_ERROR);
        }
        if (first != 0x31) return sent(BZ_DATA_ERROR);
        for (const uint8_t b : {0x41, 0x59, 0x26, 0x53, 0x59})
            if (in.get(8) != b) return sent(BZ_DATA_ERROR);
        const uint32_t storedCrc = in.get(16) << 16 | in.get(16);
        const bool randomised = in.get(1) != 0;
        const uint32_t origPtr = in.get(24);
        if (origPtr > 10 + blockMax) return sent(BZ_DATA_ERROR);

        // The bytes the block uses, in order.
        uint8_t used[256];
        unsigned inUse = 0;
        const uint32_t groupsUsed = in.get(16);
        for (unsigned i = 0; i < 16; ++i) {
            if (!(groupsUsed & (0x8000u >> i))) continue;
            const uint32_t bits = in.get(16);
            for (unsigned j = 0; j < 16; ++j)
                if (bits & (0x8000u >> j)) used[inUse++] = static_cast<uint8_t>(16 * i + j);
        }
        if (inUse == 0) return sent(BZ_DATA_ERROR);
        const unsigned alphabet = inUse + 2;

        const uint32_t nGroups = in.get(3);
        if (nGroups < 2 || nGroups > kMaxGroups) return sent(BZ_DATA_ERROR);
        uint32_t nSelectors = in.get(15);
        if (nSelectors < 1) return sent(BZ_DATA_ERROR);
        {
            uint8_t order[kMaxGroups];
            for (unsigned v = 0; v < nGroups; ++v)
                order[v] = static_cast<uint8_t>(v);
            for (uint32_t i = 0; i < nSelectors; ++i) {
                unsigned j = 0;
                while (in.get(1)) {
                    if (++j >= nGroups) return sent(BZ_DATA_ERROR);
                }
                // Selectors past the most a block can use are read and left, as libbz2 does.
                if (i >= kMaxSelectors) continue;
                const uint8_t chosen = order[j];
                std::memmove(order + 1, order, j);
                order[0] = chosen;
                st.selectors[i] = chosen;
            }
            nSelectors = std::min(nSelectors, kMaxSelectors);
        }
        for (uint32_t t = 0; t < nGroups; ++t) {
            int curr = static_cast<int>(in.get(5));
            for (unsigned i = 0; i < alphabet; ++i) {
                for (;;) {
                    if (curr < 1 || curr > static_cast<int>(kLongestCode))
                        return sent(BZ_DATA_ERROR);
                    if (!in.get(1)) break;
                    curr += in.get(1) ? -1 : 1;
                }
                st.lengths[i] = static_cast<uint8_t>(curr);
            }
            st.groups[t].build(st.lengths, alphabet);
        }

        // The symbols: move-to-front indexes, runs of the front byte and the end of the block.
        const unsigned endOfBlock = inUse + 1;
        uint8_t list[256 + 16] = {};
        std::memcpy(list, used, inUse);
        uint32_t counts[256] = {};
        uint32_t* tt = st.forward;
        uint32_t nblock = 0;
        uint32_t groupNo = 0, groupLeft = 0;
        const Group* group = nullptr;
        const auto next = [&]() __attribute__((always_inline))->int {
            if (groupLeft == 0) {
                // The bits of a past group went beyond the end: libbz2 stopped there.
                if (in.overran() || groupNo >= nSelectors) return -1;
                group = &st.groups[st.selectors[groupNo++]];
                groupLeft = kGroupSize;
            }
            --groupLeft;
            return group->symbol(in);
        };
        int sym = next();
        for (;;) {
            if (sym < 0) return sent(BZ_DATA_ERROR);
            if (static_cast<unsigned>(sym) == endOfBlock) break;
            if (sym <= 1) {
                uint32_t run = 0;
                for (uint32_t weight = 1; sym <= 1; weight <<= 1) {
                    if (weight >= kRunLimit) return sent(BZ_DATA_ERROR);
                    run += (static_cast<uint32_t>(sym) + 1) * weight;
                    sym = next();
                    if (sym < 0) return sent(BZ_DATA_ERROR);
                }
                const uint8_t byte = list[0];
                if (run > blockMax - nblock) return sent(BZ_DATA_ERROR);
                counts[byte] += run;
                std::fill(tt + nblock, tt + nblock + run, byte);
                nblock += run;
                continue;
            }
            if (nblock >= blockMax) return sent(BZ_DATA_ERROR);
            const uint8_t byte = moveToFront(list, static_cast<unsigned>(sym) - 1);
            ++counts[byte];
            tt[nblock++] = byte;
            sym = next();
        }
        if (in.overran() || origPtr >= nblock) return sent(BZ_DATA_ERROR);

        // Each entry's position in the block's sorted order goes above its byte: the walk.
        uint32_t starts[256];
        for (uint32_t i = 0, sum = 0; i < 256; ++i) {
            starts[i] = sum;
            sum += counts[i];
        }
        for (uint32_t i = 0; i < nblock; ++i)
            tt[starts[tt[i] & 0xFF]++] |= i << 8;
        uint8_t* bytes = st.bytes;
        walk(tt, nblock, origPtr, bytes, st.pool);
        if (randomised) {
            // Every so many bytes (the table's numbers in turn) one has its lowest bit flipped.
            uint32_t toGo = 0, at = 0;
            for (uint32_t k = 0; k <= nblock; ++k) {
                if (toGo == 0) {
                    toGo = static_cast<uint32_t>(BZ2_rNums[at]);
                    at = (at + 1) % 512;
                }
                --toGo;
                bytes[k] ^= toGo == 1 ? 1 : 0;
            }
        }

        bool damaged = false;
        if (undoRuns(bytes, nblock, out, damaged) == Step::Stop) return run;
        if (damaged) {
            // libbz2 writes a randomised block's bytes as they come, the others a piece at a time.
            if (!randomised) out.dropPiece();
            return sent(BZ_DATA_ERROR);
        }
        const uint32_t crc = out.endBlock();
        if (crc != storedCrc) return sent(BZ_DATA_ERROR);
        combined = (combined << 1 | combined >> 31) ^ crc;
    }
}

} // namespace unzip
