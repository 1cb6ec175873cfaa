// Our static-Huffman decoder against liblhasa's, on streams jlha and arj wrote (make-streams.py):
// the same bytes and the CRC their archives stored, for every method; and on the same streams
// damaged at random, a result from ours every time, and liblhasa's bytes whenever ours says Ok.
#include "archivers/common/crc32.h"
#include "archivers/common/report.h"
#include "archivers/lhcodec/lh_decode.h"
#include "archivers/lhcodec/lzss_huffman.h"
#include "archivers/unlha/crc16.h"
#include "tests/archivers/common/damage.h"
#include "tests/archivers/lhcodec/collect_sink.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>
#include <lha_decoder.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using arc::Outcome;

constexpr unsigned kLiteralLengthSymbols = 510; // 256 literals, match lengths 3 to 256

std::string fixtureDir() {
    return (sourceDir() + "/tests/archivers/lhcodec/fixtures/").toStdString();
}

struct Stream {
    std::string file;
    std::string method; // "-lh5-", or "arj1" to "arj3"
    uint64_t size;
    uint32_t crc;
    Bytes packed;
    bool isArj() const { return method.starts_with("arj"); }
    // liblhasa decodes ARJ's streams as -lh7-, whose window holds ARJ's.
    const char* lhasaMethod() const { return isArj() ? "-lh7-" : method.c_str(); }
};

std::vector<Stream> streams() {
    std::ifstream list(fixtureDir() + "streams.tsv");
    std::vector<Stream> out;
    std::string line;
    std::getline(list, line); // column names
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        Stream s;
        std::string size, crc;
        std::getline(fields, s.file, '\t');
        std::getline(fields, s.method, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, crc, '\t');
        s.size = std::stoull(size);
        s.crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
        s.packed = arc::test::readFileBytes(fixtureDir() + "streams/" + s.file);
        out.push_back(std::move(s));
    }
    return out;
}

using lhtest::CollectSink;

struct Decoded {
    Outcome outcome;
    Bytes bytes;
};

// Ours, through the decoder the libraries use for the method, reused across calls as they do.
Decoded decodeOurs(arc::LhDecoder& lzh, arc::LzssHuffmanDecoder& arj, const Stream& s,
                   const Bytes& packed) {
    auto src = arc::memorySource(packed.data(), packed.size());
    arc::InputStream in(*src, 0, packed.size());
    CollectSink sink;
    const Outcome outcome = s.isArj() ? arj.decode(arc::kArjLz, in, s.size, sink)
                                      : lzh.decode(s.method.c_str(), in, s.size, sink);
    return {outcome, std::move(sink.bytes)};
}

size_t readPacked(void* buf, size_t len, void* data) {
    return static_cast<arc::InputStream*>(data)->read(static_cast<uint8_t*>(buf), len);
}

// liblhasa's bytes and its CRC-16 of them.
struct Lhasa {
    Bytes bytes;
    uint16_t crc;
};

Lhasa decodeLhasa(const Stream& s, const Bytes& packed) {
    auto src = arc::memorySource(packed.data(), packed.size());
    arc::InputStream in(*src, 0, packed.size());
    LHADecoder* d = lha_decoder_new(lha_decoder_for_name(const_cast<char*>(s.lhasaMethod())),
                                    readPacked, &in, s.size);
    Lhasa out{};
    if (d == nullptr) return out;
    uint8_t buf[4096];
    while (size_t n = lha_decoder_read(d, buf, sizeof buf))
        out.bytes.insert(out.bytes.end(), buf, buf + n);
    out.crc = lha_decoder_get_crc(d);
    lha_decoder_free(d);
    return out;
}

uint32_t storedCrcOf(const Stream& s, const Bytes& bytes) {
    return s.isArj() ? arc::crc32Update(0, bytes.data(), bytes.size())
                     : unlha::crc16(0, bytes.data(), bytes.size());
}

TEST(LzssHuffman, DecodesEveryMethodAsLiblhasaDoesWithTheStoredCrc) {
    const std::vector<Stream> all = streams();
    ASSERT_GE(all.size(), 21u);
    arc::LhDecoder lzh;
    arc::LzssHuffmanDecoder arj;
    for (const Stream& s : all) {
        SCOPED_TRACE(s.file);
        ASSERT_FALSE(s.packed.empty());
        const Decoded ours = decodeOurs(lzh, arj, s, s.packed);
        const Lhasa theirs = decodeLhasa(s, s.packed);
        EXPECT_EQ(ours.outcome, Outcome::Ok);
        ASSERT_EQ(ours.bytes.size(), s.size);
        EXPECT_TRUE(ours.bytes == theirs.bytes);
        EXPECT_EQ(storedCrcOf(s, ours.bytes), s.crc);
        if (!s.isArj()) {
            EXPECT_EQ(unlha::crc16(0, ours.bytes.data(), ours.bytes.size()), theirs.crc);
        }
    }
}

// A stream must end in its range's last byte: one byte more or less is damage.
TEST(LzssHuffman, AStreamThatEndsBeforeOrAfterItsRangeIsDamage) {
    arc::LhDecoder lzh;
    arc::LzssHuffmanDecoder arj;
    for (const Stream& s : streams()) {
        SCOPED_TRACE(s.file);
        Bytes longer = s.packed;
        longer.push_back(0);
        EXPECT_EQ(decodeOurs(lzh, arj, s, longer).outcome, Outcome::MemberCrc);
        const Bytes shorter(s.packed.begin(), s.packed.end() - 1);
        EXPECT_EQ(decodeOurs(lzh, arj, s, shorter).outcome, Outcome::MemberCrc);
    }
}

// One repeated byte, many times the window: every match reaches one byte back.
TEST(LzssHuffman, ALongRunOfOneByteDecodesWhole) {
    arc::LhDecoder lzh;
    arc::LzssHuffmanDecoder arj;
    for (const Stream& s : streams()) {
        if (!s.file.starts_with("run.")) continue;
        SCOPED_TRACE(s.file);
        const Decoded ours = decodeOurs(lzh, arj, s, s.packed);
        EXPECT_EQ(ours.outcome, Outcome::Ok);
        EXPECT_TRUE(ours.bytes == Bytes(s.size, 0x41));
    }
}

// A match reaches no farther back than the method's dictionary: -lh7-'s own streams reach past
// ARJ's 26 624 bytes, so read as ARJ they are damage, however well the window could serve them.
TEST(LzssHuffman, AMatchBeyondTheDictionaryIsDamage) {
    const struct {
        const char* file;
        arc::LzssHuffmanMethod method;
        Outcome outcome;
    } rows[] = {
        {"mixed.lh7", arc::kLh7, Outcome::Ok},
        {"mixed.lh7", arc::kArjLz, Outcome::MemberCrc},
        {"mixed.arj1", arc::kArjLz, Outcome::Ok},
    };
    std::vector<Stream> all = streams();
    arc::LzssHuffmanDecoder decoder;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + (row.method.maxDistance == 26624 ? " as ARJ" : ""));
        const auto s = std::find_if(all.begin(), all.end(),
                                    [&](const Stream& st) { return st.file == row.file; });
        ASSERT_NE(s, all.end());
        auto src = arc::memorySource(s->packed.data(), s->packed.size());
        arc::InputStream in(*src, 0, s->packed.size());
        CollectSink sink;
        arc::ReportScope report;
        EXPECT_EQ(decoder.decode(row.method, in, s->size, sink), row.outcome);
        if (row.outcome != Outcome::Ok) {
            EXPECT_NE(report.reason(row.outcome).find("farther back than the method's dictionary"),
                      std::string::npos)
                << report.reason(row.outcome);
            EXPECT_LT(sink.bytes.size(), s->size);
        }
    }
}

// A -lh5- block whose three codes have one symbol each, so its codes take no bits but the extra
// bits of the position: `codes` of literal or length `symbol`, matches from position code
// `position`.
struct SingleSymbolBlock {
    unsigned codes, symbol, position;
};

// Bits as the streams hold them, the first at the top of the first byte.
struct BitWriter {
    std::vector<bool> bits;
    void put(unsigned value, unsigned n) {
        while (n-- > 0)
            bits.push_back(((value >> n) & 1) != 0);
    }
    Bytes bytes() const {
        Bytes packed((bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i]) packed[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return packed;
    }
};

Bytes singleSymbolStream(const std::vector<SingleSymbolBlock>& blocks) {
    BitWriter w;
    for (const SingleSymbolBlock& b : blocks) {
        w.put(b.codes, 16);
        w.put(0, 5), w.put(0, 5);        // the code lengths' code: one symbol
        w.put(0, 9), w.put(b.symbol, 9); // the literal and length code: one symbol
        w.put(0, 4), w.put(b.position, 4);
    }
    return w.bytes();
}

// Blocks of codes that take no bits go a run at a time (a literal repeated, equal matches as one
// long match), with the same bytes, and the same checks at the ends, as one code at a time.
TEST(LzssHuffman, BlocksOfOneSymbolGiveLiblhasasBytes) {
    constexpr unsigned kMatch256 = 509, kMatch10 = 256 + 10 - 3;
    const struct {
        const char* name;
        std::vector<SingleSymbolBlock> blocks;
        uint64_t size;
        Outcome outcome;
    } rows[] = {
        {"a literal repeated over two blocks",
         {{65535, 'A', 0}, {4465, 'A', 0}},
         70000,
         Outcome::Ok},
        {"equal matches one byte back", {{1, 'B', 0}, {1000, kMatch256, 0}}, 256001, Outcome::Ok},
        {"equal matches two bytes back",
         {{1, 'x', 0}, {1, 'y', 0}, {5000, kMatch10, 1}},
         50002,
         Outcome::Ok},
        {"matches that start before the member's first byte",
         {{3000, kMatch10, 1}},
         30000,
         Outcome::Ok},
        {"matches that run past the original size",
         {{1, 'C', 0}, {1000, kMatch256, 0}},
         200000,
         Outcome::MemberCrc},
    };
    arc::LzssHuffmanDecoder decoder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Stream s{"", "-lh5-", row.size, 0, singleSymbolStream(row.blocks)};
        auto src = arc::memorySource(s.packed.data(), s.packed.size());
        arc::InputStream in(*src, 0, s.packed.size());
        CollectSink sink;
        EXPECT_EQ(decoder.decode(arc::kLh5, in, s.size, sink), row.outcome);
        const Bytes theirs = decodeLhasa(s, s.packed).bytes;
        if (row.outcome == Outcome::Ok) {
            EXPECT_TRUE(sink.bytes == theirs);
            EXPECT_EQ(sink.bytes.size(), row.size);
        } else {
            EXPECT_LT(sink.bytes.size(), row.size);
            EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), theirs.begin()));
        }
    }
}

// The canonical codes of `lengths`: shorter codes first, equal lengths in symbol order.
std::vector<unsigned> canonicalCodes(const std::vector<uint8_t>& lengths) {
    std::vector<unsigned> codes(lengths.size());
    unsigned code = 0;
    for (unsigned len = 1; len <= 16; ++len, code <<= 1)
        for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] == len) codes[symbol] = code++;
    return codes;
}

// A -lh5- block of `symbols` in a literal and length code of the given lengths (symbol: length),
// then `stray` bits, counted as one code more; its position code has the one position 0, so
// every match repeats the byte before it.
struct HandMadeBlock {
    const char* name;
    std::vector<std::pair<unsigned, uint8_t>> lengths;
    std::vector<unsigned> symbols;
    std::vector<bool> stray;
    Outcome outcome;
};

Bytes handMadeStream(const HandMadeBlock& b) {
    std::vector<uint8_t> lengths(kLiteralLengthSymbols, 0);
    for (const auto& [symbol, len] : b.lengths)
        lengths[symbol] = len;
    BitWriter w;
    w.put(static_cast<unsigned>(b.symbols.size() + (b.stray.empty() ? 0 : 1)), 16);
    // The code lengths' code, complete: 13 codes of 4 bits and 6 of 5.
    std::vector<uint8_t> lengthLengths(19, 4);
    std::fill(lengthLengths.begin() + 13, lengthLengths.end(), 5);
    const std::vector<unsigned> lengthCodes = canonicalCodes(lengthLengths);
    w.put(19, 5);
    for (unsigned i = 0; i < 19; ++i) {
        w.put(lengthLengths[i], 3);
        if (i == 2) w.put(0, 2); // no gap after the third
    }
    // The literal and length code's lengths: symbol 0 for none, k + 2 for k bits.
    w.put(kLiteralLengthSymbols, 9);
    for (const uint8_t len : lengths) {
        const unsigned symbol = len == 0 ? 0 : len + 2u;
        w.put(lengthCodes[symbol], lengthLengths[symbol]);
    }
    w.put(0, 4), w.put(0, 4); // the position code: position 0 alone
    const std::vector<unsigned> codes = canonicalCodes(lengths);
    for (const unsigned symbol : b.symbols)
        w.put(codes[symbol], lengths[symbol]);
    w.bits.insert(w.bits.end(), b.stray.begin(), b.stray.end());
    return w.bytes();
}

// Whether the codes of these lengths leave no prefix unused.
bool complete(const std::vector<std::pair<unsigned, uint8_t>>& lengths) {
    uint32_t kraft = 0; // in units of 2^-16
    for (const auto& [symbol, len] : lengths)
        kraft += 1u << (16 - len);
    return kraft == 1u << 16;
}

// The bytes of a block's symbols: a literal is its byte, a match repeats the byte before it.
Bytes bytesOf(const std::vector<unsigned>& symbols) {
    Bytes out;
    for (const unsigned symbol : symbols) {
        if (symbol < 256) {
            out.push_back(static_cast<uint8_t>(symbol));
        } else {
            out.insert(out.end(), symbol - 256 + 3, out.back());
        }
    }
    return out;
}

// `times` rounds of `symbols`.
std::vector<unsigned> repeated(const std::vector<unsigned>& symbols, unsigned times) {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < times; ++i)
        out.insert(out.end(), symbols.begin(), symbols.end());
    return out;
}

// Codes of every length, out of symbol order, complete or not: the tables built for a block
// decode every code they hold as liblhasa does, and a prefix no code has, or lengths that ask
// for more codes than there are, are damage.
TEST(LzssHuffman, CodesOfEveryLengthDecodeAsLiblhasasDo) {
    // Lengths 1 to 16 and 16 again, a complete code; literals and matches (256 + length - 3)
    // mixed, so that code order is not symbol order and the long codes are both.
    const std::vector<std::pair<unsigned, uint8_t>> everyLength = {
        {'z', 1},  {'y', 2},  {300, 3}, {'a', 4},  {'q', 5},  {256, 6},
        {'m', 7},  {'0', 8},  {509, 9}, {' ', 10}, {'Z', 11}, {'k', 12},
        {400, 13}, {'b', 14}, {7, 15},  {255, 16}, {257, 16}};
    std::vector<unsigned> everySymbol;
    for (const auto& [symbol, len] : everyLength)
        everySymbol.push_back(symbol);
    const std::vector<std::pair<unsigned, uint8_t>> threeQuarters = {{'a', 1}, {'b', 2}};
    const HandMadeBlock rows[] = {
        {"a complete code of every length",
         everyLength,
         repeated(everySymbol, 300),
         {},
         Outcome::Ok},
        {"an incomplete code whose codes are all there is",
         threeQuarters,
         repeated({'a', 'b', 'b', 'a'}, 2000),
         {},
         Outcome::Ok},
        {"an incomplete code meeting a prefix it lacks",
         threeQuarters,
         repeated({'a', 'b'}, 2000),
         {true, true, true},
         Outcome::MemberCrc},
        {"lengths that ask for more codes than there are",
         {{'a', 1}, {'b', 1}, {'c', 2}},
         repeated({'a', 'b'}, 100),
         {},
         Outcome::MemberCrc},
    };
    arc::LzssHuffmanDecoder decoder;
    for (const HandMadeBlock& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes packed = handMadeStream(row);
        const Bytes expected = bytesOf(row.symbols);
        const uint64_t size = expected.size() + (row.stray.empty() ? 0 : 1);
        auto src = arc::memorySource(packed.data(), packed.size());
        arc::InputStream in(*src, 0, packed.size());
        CollectSink sink;
        EXPECT_EQ(decoder.decode(arc::kLh5, in, size, sink), row.outcome);
        if (row.outcome == Outcome::Ok) {
            EXPECT_TRUE(sink.bytes == expected);
            const Stream s{"", "-lh5-", size, 0, packed};
            // liblhasa reads complete codes only, the codes real packers write.
            if (complete(row.lengths)) {
                EXPECT_TRUE(sink.bytes == decodeLhasa(s, packed).bytes);
            }
        } else {
            // What came before the damage still went out, and nothing else.
            EXPECT_LE(sink.bytes.size(), expected.size());
            EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), expected.begin()));
        }
    }
}

TEST(LzssHuffman, DamagedStreamsGiveAResultAndLiblhasasBytesWhenSound) {
    arc::LhDecoder lzh;
    arc::LzssHuffmanDecoder arj;
    std::mt19937 rng(18);
    for (const Stream& s : streams()) {
        for (unsigned round = 0; round < 60; ++round) {
            SCOPED_TRACE(s.file + " round " + std::to_string(round));
            Bytes packed = arc::test::damaged(s.packed, rng, round % 2 ? 0.001 : 0.02);
            if (round % 3 == 0) packed.resize(packed.size() * (round % 7 + 1) / 8);
            const Decoded ours = decodeOurs(lzh, arj, s, packed);
            EXPECT_TRUE(ours.outcome == Outcome::Ok || ours.outcome == Outcome::MemberCrc);
            EXPECT_LE(ours.bytes.size(), s.size);
            if (ours.outcome == Outcome::Ok) {
                EXPECT_TRUE(ours.bytes == decodeLhasa(s, packed).bytes);
            }
        }
    }
}

} // namespace
