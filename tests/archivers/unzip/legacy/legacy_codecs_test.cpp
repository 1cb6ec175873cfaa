// The legacy decoders on streams made by the tests' own encoders, on hand-made edge cases, and on
// damaged streams.
#include "archivers/common/report.h"
#include "archivers/unzip/legacy/legacy_codecs.h"
#include "legacy_encoders.h"
#include "legacy_test_support.h"
#include "tests/archivers/common/failing_source.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace legacy_test {
namespace {

using arc::Outcome;

// Text-like data: words from a small vocabulary, repeats at every distance the windows allow.
Bytes text(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"archive", "test", "member", "the ",  "LZH",     "ZIP",
                                         "shrink",  "\r\n", "reduce", "of",    "implode", "window",
                                         "a",       "tree", "code",   "12345", "\x90",    "data"};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < size) {
        std::string w = kWords[rng() % std::size(kWords)];
        out.insert(out.end(), w.begin(), w.end());
        out.push_back(rng() % 7 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

Bytes noise(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// Long runs (the longest matches of every method), DLE bytes among them.
Bytes runs() {
    Bytes out(5000, 'A');
    out.insert(out.end(), 700, 0x90);
    for (int i = 0; i < 3000; ++i)
        out.push_back(static_cast<uint8_t>(i % 3));
    return out;
}

struct Variant {
    const char* name;
    Bytes (*encode)(const Bytes&);
    DecodeFn decode;
};

const std::vector<Variant>& variants() {
    static const std::vector<Variant> kVariants = {
        {"shrink", [](const Bytes& d) { return shrink(d); }, shrinkDecoder()},
        {"shrink-clearing", [](const Bytes& d) { return shrink(d, 600); }, shrinkDecoder()},
        {"reduce1", [](const Bytes& d) { return reduce(d, 1); }, reduceDecoder(1)},
        {"reduce2", [](const Bytes& d) { return reduce(d, 2); }, reduceDecoder(2)},
        {"reduce3", [](const Bytes& d) { return reduce(d, 3); }, reduceDecoder(3)},
        {"reduce4", [](const Bytes& d) { return reduce(d, 4); }, reduceDecoder(4)},
        {"implode-4k-2trees", [](const Bytes& d) { return implode(d, 0); }, implodeDecoder(0)},
        {"implode-8k-2trees", [](const Bytes& d) { return implode(d, 2); }, implodeDecoder(2)},
        {"implode-4k-3trees", [](const Bytes& d) { return implode(d, 4); }, implodeDecoder(4)},
        {"implode-8k-3trees", [](const Bytes& d) { return implode(d, 6); }, implodeDecoder(6)},
    };
    return kVariants;
}

TEST(LegacyCodecs, EveryVariantGivesBackWhatWasEncoded) {
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"one byte", Bytes{0x90}}, {"two bytes", Bytes{'a', 'a'}},
        {"text", text(30000, 1)},  {"noise", noise(4000, 2)},
        {"runs", runs()},
    };
    for (const Variant& v : variants()) {
        for (const auto& [name, data] : inputs) {
            SCOPED_TRACE(std::string(v.name) + " / " + name);
            Decoded d = v.decode(v.encode(data), data.size());
            EXPECT_EQ(d.outcome, Outcome::Ok);
            EXPECT_TRUE(d.bytes == data);
        }
    }
}

TEST(LegacyCodecs, ShrinkRaisesTheCodeSizeAndClearsLeaves) {
    // Enough distinct strings to fill the 13-bit table, which forces clears.
    Bytes data = text(200000, 3);
    Bytes more = noise(20000, 4);
    data.insert(data.end(), more.begin(), more.end());
    ShrinkStats full, early;
    Bytes whenFull = shrink(data, 8192, &full);
    Bytes clearingEarly = shrink(data, 300, &early);
    EXPECT_EQ(full.sizeRaises, 4u);
    EXPECT_GT(full.clears, 0u);
    EXPECT_GT(early.clears, 100u);
    for (const Bytes* stream : {&whenFull, &clearingEarly}) {
        Decoded d = shrinkDecoder()(*stream, data.size());
        EXPECT_EQ(d.outcome, Outcome::Ok);
        EXPECT_TRUE(d.bytes == data);
    }
}

TEST(LegacyCodecs, EveryDecoderStopsAtTheDeclaredSize) {
    const Bytes data = text(9000, 5);
    for (const Variant& v : variants()) {
        SCOPED_TRACE(v.name);
        Bytes stream = v.encode(data);
        // A declared size that ends the output with compressed bytes to spare is broken data,
        // and so is one byte more after the whole stream; nothing beyond the size comes out. The
        // reason counts the bytes to spare.
        arc::ReportScope report;
        Decoded d = v.decode(stream, 5000);
        EXPECT_EQ(d.outcome, Outcome::BrokenData);
        EXPECT_TRUE(d.bytes == Bytes(data.begin(), data.begin() + 5000));
        EXPECT_EQ(arc::lastFailure().reason, arc::Reason::StreamEndsInsideData);
        Bytes spare = stream;
        spare.push_back(0);
        EXPECT_EQ(v.decode(spare, data.size()).outcome, Outcome::BrokenData);
        EXPECT_EQ(arc::lastFailure().reason, arc::Reason::StreamEndsInsideData);
        EXPECT_EQ(arc::lastFailure().params, std::vector<std::string>{"1"});
        // Nothing marks the end of these streams, so asking for more runs into the padding.
        Decoded longer = v.decode(stream, data.size() + 1000);
        EXPECT_EQ(longer.outcome, Outcome::BrokenData);
        EXPECT_LE(longer.bytes.size(), data.size() + 1000);
    }
}

TEST(LegacyCodecs, AnEmptyMemberReadsNothing) {
    for (const DecodeFn& decode :
         {shrinkDecoder(), reduceDecoder(1), implodeDecoder(6), deflate64Decoder()}) {
        Decoded d = decode(Bytes{}, 0);
        EXPECT_EQ(d.outcome, Outcome::Ok);
        EXPECT_TRUE(d.bytes.empty());
    }
}

// ---- deflate64 streams made by hand ----

constexpr unsigned kFixedBlock = 1;

// A last block of fixed codes: literal 'a', then a match at distance 1 with length code 285.
Bytes longMatch(uint32_t extra) {
    BitWriter w;
    w.put(1, 1);
    w.put(kFixedBlock, 2);
    w.putCode(0x30 + 'a', 8); // literals 0-143: 8 bits from 0x30
    w.putCode(0xC0 + 5, 8);   // 285: symbols 280-287 take 8 bits from 0xC0
    w.put(extra, 16);
    w.putCode(0, 5); // distance code 0: distance 1
    w.putCode(0, 7); // end of block
    return w.finish();
}

TEST(LegacyDeflate64, LengthCode285CarriesSixteenExtraBits) {
    for (uint32_t extra : {0u, 255u, 60000u, 65535u}) {
        SCOPED_TRACE(extra);
        const size_t size = 1 + 3 + extra;
        Decoded d = deflate64Decoder()(longMatch(extra), size);
        EXPECT_EQ(d.outcome, Outcome::Ok);
        EXPECT_TRUE(d.bytes == Bytes(size, 'a'));
    }
}

TEST(LegacyDeflate64, TheLastBlockEndingShortIsASizeMismatch) {
    Decoded d = deflate64Decoder()(longMatch(10), 20);
    EXPECT_EQ(d.outcome, Outcome::MemberCrc);
    EXPECT_EQ(d.bytes.size(), 14u);
}

TEST(LegacyDeflate64, EndsWhereItsLastBlockAndItsDataEnd) {
    // The stream goes on beyond the declared size: a size mismatch, nothing beyond it out.
    Decoded more = deflate64Decoder()(longMatch(10), 10);
    EXPECT_EQ(more.outcome, Outcome::MemberCrc);
    EXPECT_LE(more.bytes.size(), 10u);
    // A byte after the last block's end is a byte to spare.
    Bytes spare = longMatch(10);
    spare.push_back(0);
    EXPECT_EQ(deflate64Decoder()(spare, 14).outcome, Outcome::BrokenData);
    EXPECT_EQ(deflate64Decoder()(longMatch(10), 14).outcome, Outcome::Ok);
}

// A last block of fixed codes of `ops` random literals and matches (distances from 1 to 65 536,
// lengths up to 65 538) with the bytes they stand for: output across many of the decoder's
// chunks, from matches of every kind.
std::pair<Bytes, Bytes> fixedCodeStream(unsigned ops) {
    static constexpr uint32_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 3};
    static constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
    BitWriter w;
    w.put(1, 1);
    w.put(kFixedBlock, 2);
    const auto putSymbol = [&](unsigned symbol) {
        if (symbol < 144)
            w.putCode(0x30 + symbol, 8);
        else if (symbol < 256)
            w.putCode(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            w.putCode(symbol - 256, 7);
        else
            w.putCode(0xC0 + symbol - 280, 8);
    };
    Bytes out;
    uint64_t x = 0x2545F4914F6CDD1D;
    const auto next = [&x](uint32_t n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<uint32_t>(x % n);
    };
    for (unsigned op = 0; op < ops; ++op) {
        if (out.empty() || next(10) < 5) {
            const unsigned literal = 'a' + next(20) + (next(50) == 0 ? 100 : 0);
            putSymbol(literal);
            out.push_back(static_cast<uint8_t>(literal));
            continue;
        }
        const uint32_t farthest = static_cast<uint32_t>(std::min<size_t>(out.size(), 65536));
        const uint32_t pick = next(10);
        const uint32_t distance = 1 + (pick < 6   ? next(std::min(farthest, 20u))
                                       : pick < 9 ? next(farthest)
                                                  : farthest - 1);
        const uint32_t length = next(40) == 0 ? 3 + next(65536) : 3 + next(60);
        // Length codes 257 to 284 as in deflate (284 up to 257), 285 for any other length.
        unsigned code = 28;
        for (unsigned c = 0; c < 28; ++c)
            if (length >= kLengthBase[c] && length - kLengthBase[c] < (1u << kLengthExtra[c]) &&
                length < 258)
                code = c;
        putSymbol(257 + code);
        w.put(length - kLengthBase[code], kLengthExtra[code]);
        unsigned d = 0, base = 1, extra = 0;
        for (unsigned c = 0;; ++c) {
            extra = c < 4 ? 0 : c / 2 - 1;
            if (distance < base + (1u << extra)) {
                d = c;
                break;
            }
            base += 1u << extra;
        }
        w.putCode(d, 5);
        w.put(distance - base, extra);
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(out[out.size() - distance]);
    }
    putSymbol(256);
    return {w.finish(), out};
}

TEST(LegacyDeflate64, MatchesOfEveryDistanceAcrossManyChunks) {
    const auto [stream, want] = fixedCodeStream(120000);
    ASSERT_GT(want.size(), 4u << 20);
    Decoded d = deflate64Decoder()(stream, want.size());
    EXPECT_EQ(d.outcome, Outcome::Ok);
    EXPECT_TRUE(d.bytes == want);
}

TEST(LegacyDeflate64, SevenZipStreamMatchesItsCrc) {
    const std::string path =
        std::string(TESSARINE_SOURCE_DIR) + "/tests/archivers/unzip/legacy/fixtures/deflate64.zip";
    std::vector<Member> members = readMembers(path);
    ASSERT_EQ(members.size(), 1u);
    ASSERT_EQ(members[0].method, 9);
    Decoded d = deflate64Decoder()(members[0].data, members[0].size);
    EXPECT_EQ(d.outcome, Outcome::Ok);
    EXPECT_EQ(d.bytes.size(), members[0].size);
    EXPECT_EQ(crc32Of(d.bytes), members[0].crc);
}

// ---- damaged streams: each with the one code it must give ----

Bytes bits(std::initializer_list<std::pair<uint32_t, unsigned>> fields) {
    BitWriter w;
    for (auto [value, n] : fields)
        w.put(value, n);
    return w.finish();
}

// Implode trees: a count byte, then runs of (count - 1) << 4 | (length - 1).
Bytes tree(std::initializer_list<uint8_t> runs) {
    Bytes out{static_cast<uint8_t>(runs.size() - 1)};
    out.insert(out.end(), runs);
    return out;
}
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// 64 symbols of 6 bits: four runs of sixteen.
const Bytes kSixBitTree = tree({0xF5, 0xF5, 0xF5, 0xF5});
// A literal byte of a stream without a literal tree: a 1 bit, then the byte.
const Bytes kLiteral{0xFF, 0x01};

// A last dynamic block of `literalLengths` literal/length and 1 distance lengths, with the 19
// code-length lengths given in their sending order (16, 17, 18, 0, 8, ...), then the fields given.
Bytes dynamicBlock(std::vector<uint8_t> codeLengthLengths,
                   std::initializer_list<std::pair<uint32_t, unsigned>> then,
                   unsigned literalLengths = 257) {
    codeLengthLengths.resize(19);
    BitWriter w;
    w.put(1, 1);
    w.put(2, 2);
    w.put(literalLengths - 257, 5), w.put(0, 5), w.put(15, 4);
    for (uint8_t len : codeLengthLengths)
        w.put(len, 3);
    for (auto [value, n] : then)
        w.put(value, n);
    return w.finish();
}

struct Damage {
    const char* name;
    DecodeFn decode;
    Bytes stream;
    uint64_t outSize;
    Outcome expected;
};

std::vector<Damage> damageTable() {
    const Bytes sample = text(6000, 9);
    auto cut = [](Bytes b) {
        b.resize(b.size() / 2);
        return b;
    };
    auto flip = [](Bytes b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    const Bytes shrunk = shrink(sample), reduced = reduce(sample, 2), imploded = implode(sample, 6);
    const Bytes sevenZip = readMembers(std::string(TESSARINE_SOURCE_DIR) +
                                       "/tests/archivers/unzip/legacy/fixtures/deflate64.zip")
                               .at(0)
                               .data;
    return {
        // Cut short: the data ends before the declared size.
        {"shrink cut", shrinkDecoder(), cut(shrunk), sample.size(), Outcome::BrokenData},
        {"reduce cut", reduceDecoder(2), cut(reduced), sample.size(), Outcome::BrokenData},
        {"implode cut", implodeDecoder(6), cut(imploded), sample.size(), Outcome::BrokenData},
        {"deflate64 cut", deflate64Decoder(), cut(sevenZip), 171253, Outcome::BrokenData},
        {"implode cut in its trees", implodeDecoder(6),
         Bytes(imploded.begin(), imploded.begin() + 40), sample.size(), Outcome::BrokenData},
        // Shrink: a first code that is no byte, a control code other than 1 and 2, a sixth code
        // size, a code not defined yet.
        {"shrink first code 511", shrinkDecoder(),
         flip(flip(shrunk, 0, 0xFF), 1, static_cast<uint8_t>(shrunk[1] | 1)), sample.size(),
         Outcome::BrokenData},
        {"shrink 256,3", shrinkDecoder(), bits({{'a', 9}, {256, 9}, {3, 9}}), 10,
         Outcome::BrokenData},
        {"shrink 14-bit codes", shrinkDecoder(),
         bits({{'a', 9},
               {256, 9},
               {1, 9},
               {256, 10},
               {1, 10},
               {256, 11},
               {1, 11},
               {256, 12},
               {1, 12},
               {256, 13},
               {1, 13},
               {'b', 14}}),
         2, Outcome::BrokenData},
        {"shrink code 300 undefined", shrinkDecoder(), bits({{'a', 9}, {300, 9}}), 3,
         Outcome::BrokenData},
        // After the clear frees 257 and 258, the next code is added at 257 with 257 as its own
        // prefix: spelling 257 must stop instead of running through the string buffer.
        {"shrink prefix loop", shrinkDecoder(),
         bits({{'a', 9}, {'b', 9}, {257, 9}, {256, 9}, {2, 9}, {'c', 9}, {257, 9}}), 20,
         Outcome::BrokenData},
        // Reduce: a follower set of 63 (the most is 32), an index past a set of three, a factor
        // that is no method.
        {"reduce set of 63", reduceDecoder(1), flip(reduced, 0, 0x3F), sample.size(),
         Outcome::BrokenData},
        {"reduce index 3 of 3", reduceDecoder(1),
         [] {
             BitWriter w;
             for (int j = 255; j > 0; --j)
                 w.put(0, 6);
             w.put(3, 6); // S(0) = {'x', 'y', 'z'}
             for (char c : {'x', 'y', 'z'})
                 w.put(static_cast<uint8_t>(c), 8);
             w.put(0, 1);
             w.put(3, 2);
             return w.finish();
         }(),
         1, Outcome::BrokenData},
        {"reduce factor 5", reduceDecoder(5), reduced, sample.size(), Outcome::BrokenData},
        // Implode trees whose lengths cannot be: too few or too many, over-subscribed, and a
        // stream hitting a word an incomplete tree leaves out.
        {"implode 48 lengths", implodeDecoder(0), concat({tree({0xF5, 0xF5, 0xF5}), kSixBitTree}),
         10, Outcome::BrokenData},
        {"implode 80 lengths", implodeDecoder(0),
         concat({tree({0xF5, 0xF5, 0xF5, 0xF5, 0xF5}), kSixBitTree}), 10, Outcome::BrokenData},
        {"implode 64 one-bit codes", implodeDecoder(0),
         concat({tree({0xF0, 0xF0, 0xF0, 0xF0}), kSixBitTree, kLiteral}), 1, Outcome::BrokenData},
        // 63 words of 6 bits and one of 7: the 7-bit word would begin like a 6-bit one.
        {"implode word not on its boundary", implodeDecoder(0),
         concat({tree({0xF5, 0xF5, 0xF5, 0xE5, 0x06}), kSixBitTree, kLiteral}), 1,
         Outcome::BrokenData},
        {"implode first byte of its trees", implodeDecoder(6), flip(imploded, 0, 0x00),
         sample.size(), Outcome::BrokenData},
        {"implode word outside a 16-bit tree", implodeDecoder(0),
         concat({kSixBitTree, tree({0xFF, 0xFF, 0xFF, 0xFF}), Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF}}),
         10, Outcome::BrokenData},
        // Deflate64: block type 3, a stored block whose length check fails, a repeat with nothing
        // to repeat, an over-subscribed code-length code, literal/length symbol 286, a distance
        // before the first byte.
        {"deflate64 block type 3", deflate64Decoder(), bits({{1, 1}, {3, 2}}), 10,
         Outcome::BrokenData},
        {"deflate64 stored length check", deflate64Decoder(),
         bits({{1, 1}, {0, 2}, {0, 5}, {5, 16}, {5, 16}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 8}}),
         5, Outcome::BrokenData},
        {"deflate64 repeat first", deflate64Decoder(),
         dynamicBlock({1, 1}, {{0, 1}, {0, 2}}), // 16 and 17 one bit each; 16 comes first
         10, Outcome::BrokenData},
        {"deflate64 over-subscribed lengths", deflate64Decoder(),
         dynamicBlock(std::vector<uint8_t>(19, 1), {}), 10, Outcome::BrokenData},
        // A sound code (literal 0 and end-of-block) over 287 lengths, one more than there are.
        {"deflate64 287 literal/length lengths", deflate64Decoder(),
         dynamicBlock(
             {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, // 18 and 1
             {{0, 1}, {1, 1}, {127, 7}, {1, 1}, {106, 7}, {0, 1}, {1, 1}, {19, 7}, {0, 1}, {0, 1}},
             287),
         1, Outcome::BrokenData},
        // Literals 0 and 1 take the two one-bit words, so the block has no end-of-block code.
        {"deflate64 no end-of-block code", deflate64Decoder(),
         dynamicBlock({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, // 18 and 1
                      {{0, 1}, {0, 1}, {1, 1}, {127, 7}, {1, 1}, {107, 7}, {0, 1}, {1, 1}}),
         2, Outcome::BrokenData},
        {"deflate64 symbol 286", deflate64Decoder(),
         [] {
             BitWriter w;
             w.put(1, 1);
             w.put(kFixedBlock, 2);
             w.putCode(0xC0 + 6, 8);
             return w.finish();
         }(),
         10, Outcome::BrokenData},
        {"deflate64 distance before the start", deflate64Decoder(),
         [] {
             BitWriter w;
             w.put(1, 1);
             w.put(kFixedBlock, 2);
             w.putCode(0x30 + 'a', 8);
             w.putCode(257 - 256, 7); // length 3
             w.putCode(1, 5);         // distance 2, one byte written
             return w.finish();
         }(),
         4, Outcome::BrokenData},
    };
}

TEST(LegacyCodecs, DamagedStreamsGiveTheirCode) {
    for (const Damage& row : damageTable()) {
        SCOPED_TRACE(row.name);
        Decoded d = row.decode(row.stream, row.outSize);
        EXPECT_EQ(d.outcome, row.expected);
        EXPECT_LE(d.bytes.size(), row.outSize);
    }
}

TEST(LegacyCodecs, AFailingReadIsAReadError) {
    for (int method : {1, 2, 6, 9}) {
        SCOPED_TRACE(method);
        arc::test::FailingSource source;
        arc::InputStream in(source, 0, source.size());
        struct : arc::Sink {
            void put(const uint8_t*, size_t) override {}
        } sink;
        Outcome outcome = method == 1   ? unzip::decodeShrink(in, 100, sink)
                          : method == 2 ? unzip::decodeReduce(in, 100, sink, 1)
                          : method == 6 ? unzip::decodeImplode(in, 100, sink, 0)
                                        : unzip::decodeDeflate64(in, 100, sink);
        EXPECT_EQ(outcome, Outcome::ReadError);
    }
}

// Random damage: whatever the bytes, a decoder ends with Ok or BrokenData, never writes past
// the declared size, and gives exactly that size when it says Ok.
TEST(LegacyCodecs, RandomDamageNeverCrashesOrOverruns) {
    const Bytes sample = text(4000, 11);
    std::mt19937 rng(7);
    std::vector<std::pair<Bytes, DecodeFn>> streams;
    for (const Variant& v : variants())
        streams.push_back({v.encode(sample), v.decode});
    for (auto& [stream, decode] : streams) {
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = stream;
            for (int k = 0; k < 3; ++k)
                damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
            Decoded d = decode(damaged, sample.size());
            ASSERT_TRUE(d.outcome == Outcome::Ok || d.outcome == Outcome::BrokenData);
            ASSERT_LE(d.bytes.size(), sample.size());
            if (d.outcome == Outcome::Ok) {
                ASSERT_EQ(d.bytes.size(), sample.size());
            }
        }
    }
}

} // namespace
} // namespace legacy_test
