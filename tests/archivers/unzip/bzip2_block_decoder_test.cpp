// Our bzip2 decoder against libbz2, which stays the reference: on sound streams, on every bzip2
// stream in the fixtures and the corpus, on streams damaged where the two might judge damage
// differently, on every bit flipped in a small stream's tables and from every start of a block's
// walk: the same result code, the same bytes read, and the same bytes out.
#include "archivers/unzip/bzip2_block_decoder.h"
#include "tests/archivers/unzip/bzip2_made.h"
#include "tests/support/paths.h"

#include <QDir>
#include <QDirIterator>
#include <bzlib.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <isa-l/crc.h>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

extern "C" const int32_t BZ2_rNums[512];

namespace {

using Bytes = std::vector<uint8_t>;
using unzip_test::bzip2ed;

// As the block-parallel decoder gives out its pieces; small enough that a block spans several.
constexpr size_t kPiece = 256 * 1024;

struct Result {
    unzip::Bzip2Run run;
    Bytes output;
};

Result byLibbz2(const Bytes& stream) {
    Result r;
    bz_stream bz{};
    EXPECT_EQ(BZ2_bzDecompressInit(&bz, 0, 0), BZ_OK);
    Bytes piece(kPiece);
    bz.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(stream.data()));
    bz.avail_in = static_cast<unsigned>(stream.size());
    for (;;) {
        bz.next_out = reinterpret_cast<char*>(piece.data());
        bz.avail_out = kPiece;
        r.run.ret = BZ2_bzDecompress(&bz);
        const size_t produced = kPiece - bz.avail_out;
        r.output.insert(r.output.end(), piece.begin(), piece.begin() + produced);
        if (r.run.ret != BZ_OK || (bz.avail_in == 0 && produced == 0)) break;
    }
    r.run.consumed = stream.size() - bz.avail_in;
    r.run.produced = r.output.size();
    BZ2_bzDecompressEnd(&bz);
    return r;
}

Result byOurs(unzip::Bzip2BlockDecoder& decoder, const Bytes& stream) {
    Result r;
    r.run = decoder.decode(stream.data(), stream.size(), kPiece, [&](const uint8_t* d, size_t n) {
        EXPECT_LE(n, kPiece);
        r.output.insert(r.output.end(), d, d + n);
        return true;
    });
    return r;
}

// Ours says what libbz2 says; `what` names the stream in a failure.
void expectAsLibbz2(unzip::Bzip2BlockDecoder& decoder, const Bytes& stream,
                    const std::string& what) {
    const Result want = byLibbz2(stream);
    const Result got = byOurs(decoder, stream);
    EXPECT_EQ(got.run.ret, want.run.ret) << what;
    EXPECT_EQ(got.run.consumed, want.run.consumed) << what;
    EXPECT_EQ(got.run.produced, want.run.produced) << what;
    EXPECT_TRUE(got.output == want.output) << what;
}

// Bytes drawn from `alphabet` odd values by a fixed generator, with no byte four times in a row
// when `noRuns` (so that bzip2's first run-length stage leaves them as they are, and flipping the
// lowest bit of one, as a randomised block does, makes no run either).
Bytes drawn(size_t size, unsigned alphabet, bool noRuns = false, uint64_t seed = 1) {
    Bytes data;
    data.reserve(size);
    uint64_t x = 0x9E3779B97F4A7C15 * seed;
    while (data.size() < size) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const auto b = static_cast<uint8_t>('a' + 2 * ((x >> 20) % alphabet));
        const size_t n = data.size();
        if (noRuns && n >= 3 && data[n - 1] == b && data[n - 2] == b && data[n - 3] == b) continue;
        data.push_back(b);
    }
    return data;
}

uint64_t bitsAt(const Bytes& s, uint64_t bit, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++bit)
        v = v << 1 | ((s[bit / 8] >> (7 - bit % 8)) & 1);
    return v;
}

void setBits(Bytes& s, uint64_t bit, unsigned n, uint64_t value) {
    for (unsigned i = 0; i < n; ++i, ++bit) {
        const auto mask = static_cast<uint8_t>(0x80 >> (bit % 8));
        if ((value >> (n - 1 - i)) & 1)
            s[bit / 8] |= mask;
        else
            s[bit / 8] &= static_cast<uint8_t>(~mask);
    }
}

// `s` with `count` zero bits put in at bit `at`.
Bytes withZeroBits(const Bytes& s, uint64_t at, uint64_t count) {
    Bytes out((s.size() * 8 + count + 7) / 8);
    for (uint64_t bit = 0, from = 0; from < s.size() * 8; ++bit) {
        if (bit >= at && bit < at + count) continue;
        if ((s[from / 8] >> (7 - from % 8)) & 1)
            out[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        ++from;
    }
    return out;
}

// Where the fields of a stream's first block lie, in bits.
struct FirstBlock {
    static constexpr uint64_t crc = 32 + 48, randomised = crc + 32, origPtr = randomised + 1,
                              map = origPtr + 24;
    uint64_t groups, selectors, firstSelector, selectorsEnd;
    explicit FirstBlock(const Bytes& s) {
        const uint64_t used = bitsAt(s, map, 16);
        groups = map + 16 + 16 * static_cast<uint64_t>(__builtin_popcountll(used));
        selectors = groups + 3;
        firstSelector = selectors + 15;
        // Each selector a run of ones ended by a zero.
        selectorsEnd = firstSelector;
        for (uint64_t i = bitsAt(s, selectors, 15); i > 0; --i)
            while (bitsAt(s, selectorsEnd++, 1) == 1) {
            }
    }
};

// The bzip2 CRC of `data`, as a block stores it.
uint32_t blockCrc(const Bytes& data) {
    return crc32_ieee(0, data.data(), data.size());
}

// The stream's last 32 bits before its padding: the combined CRC behind the end magic.
uint64_t combinedCrcAt(const Bytes& s) {
    for (uint64_t bit = s.size() * 8 - 80; bit > 0; --bit)
        if (bitsAt(s, bit, 48) == 0x177245385090) return bit + 48;
    ADD_FAILURE() << "no end magic";
    return 0;
}

// `data` as the one block of a stream written as bzip2 0.9.0 wrote some: its bytes (free of runs)
// stored with every so many flipped, the block's randomised bit set to have them flipped back.
Bytes randomised(const Bytes& data) {
    Bytes flipped = data;
    uint32_t toGo = 0, at = 0;
    for (uint8_t& b : flipped) {
        if (toGo == 0) toGo = static_cast<uint32_t>(BZ2_rNums[at++ % 512]);
        --toGo;
        b ^= toGo == 1 ? 1 : 0;
    }
    Bytes s = bzip2ed(flipped, 9);
    setBits(s, FirstBlock::randomised, 1, 1);
    const uint32_t crc = blockCrc(data);
    setBits(s, FirstBlock::crc, 32, crc);
    setBits(s, combinedCrcAt(s), 32, crc);
    return s;
}

// A block up to the first flipped byte, its last four bytes equal: no count follows them, and
// libbz2 takes for one the byte its walk gives after the block's last.
Bytes endingInFourEqual() {
    Bytes data = drawn(static_cast<size_t>(BZ2_rNums[0]) - 5, 7, true);
    data.insert(data.end(), 4, 'y');
    return data;
}

struct Case {
    const char* name;
    std::function<Bytes()> make;
    int libbz2; // what libbz2 says, to be sure the case is what it claims
};

Bytes changed(Bytes s, const std::function<void(Bytes&)>& change) {
    change(s);
    return s;
}

// One block of level 1 whose bytes make no runs: as many entries as bytes.
constexpr uint32_t kSmallBlock = 6000;

const Bytes& smallStream() {
    static const Bytes s = bzip2ed(drawn(kSmallBlock, 20, true), 1);
    return s;
}

const Case kCases[] = {
    {"Empty", [] { return bzip2ed({}, 9); }, BZ_STREAM_END},
    {"OneByte", [] { return bzip2ed({'x'}, 1); }, BZ_STREAM_END},
    {"TextOfLevel9", [] { return bzip2ed(drawn(2000000, 26), 9); }, BZ_STREAM_END},
    {"ManyBlocksOfLevel1", [] { return bzip2ed(drawn(1300000, 4), 1); }, BZ_STREAM_END},
    {"EveryByteValue",
     [] {
         Bytes d = drawn(300000, 26);
         for (size_t i = 0; i < d.size(); ++i)
             d[i] = static_cast<uint8_t>(d[i] * 7 + i / 1000);
         return bzip2ed(d, 5);
     },
     BZ_STREAM_END},
    {"LongRuns", [] { return bzip2ed(Bytes(12000000, 'a'), 9); }, BZ_STREAM_END},
    {"RunsOfEveryLength",
     [] {
         Bytes d;
         for (unsigned n = 1; n < 600; ++n)
             d.insert(d.end(), n, static_cast<uint8_t>('a' + n % 3));
         return bzip2ed(d, 1);
     },
     BZ_STREAM_END},
    {"Randomised", [] { return randomised(drawn(200000, 26, true)); }, BZ_STREAM_END},
    {"RandomisedEndingInFourEqual", [] { return randomised(endingInFourEqual()); }, BZ_DATA_ERROR},
    {"Truncated", [] { return changed(smallStream(), [](Bytes& s) { s.resize(s.size() / 2); }); },
     BZ_OK},
    {"BadHeader", [] { return changed(smallStream(), [](Bytes& s) { s[3] = '0'; }); },
     BZ_DATA_ERROR_MAGIC},
    {"OrigPtrAtTheBlockEnd",
     [] {
         return changed(smallStream(),
                        [](Bytes& s) { setBits(s, FirstBlock::origPtr, 24, kSmallBlock); });
     },
     BZ_DATA_ERROR},
    {"OrigPtrAtTheLevelsLimit",
     [] {
         return changed(smallStream(),
                        [](Bytes& s) { setBits(s, FirstBlock::origPtr, 24, 100010); });
     },
     BZ_DATA_ERROR},
    {"OrigPtrPastTheLevelsLimit",
     [] {
         return changed(smallStream(),
                        [](Bytes& s) { setBits(s, FirstBlock::origPtr, 24, 100011); });
     },
     BZ_DATA_ERROR},
    {"BlockLongerThanTheLevelAllows",
     [] { return changed(bzip2ed(drawn(150000, 26), 9), [](Bytes& s) { s[3] = '1'; }); },
     BZ_DATA_ERROR},
    {"NoBytesInUse",
     [] { return changed(smallStream(), [](Bytes& s) { setBits(s, FirstBlock::map, 16, 0); }); },
     BZ_DATA_ERROR},
    {"OneTable",
     [] {
         return changed(smallStream(), [](Bytes& s) { setBits(s, FirstBlock(s).groups, 3, 1); });
     },
     BZ_DATA_ERROR},
    {"NoSelectors",
     [] {
         return changed(smallStream(),
                        [](Bytes& s) { setBits(s, FirstBlock(s).selectors, 15, 0); });
     },
     BZ_DATA_ERROR},
    {"SelectorOutOfRange",
     [] {
         return changed(smallStream(), [](Bytes& s) {
             const FirstBlock b(s);
             setBits(s, b.firstSelector, 6, 0x3F);
         });
     },
     BZ_DATA_ERROR},
    // More than the most a block can use: libbz2 reads them and leaves them.
    {"MoreSelectorsThanABlockUses",
     [] {
         const Bytes& sound = smallStream();
         const FirstBlock b(sound);
         const uint64_t count = bitsAt(sound, b.selectors, 15);
         Bytes s = withZeroBits(sound, b.selectorsEnd, 18100 - count);
         setBits(s, b.selectors, 15, 18100);
         return s;
     },
     BZ_STREAM_END},
    {"FewerSelectorsThanSymbols",
     [] {
         return changed(smallStream(), [](Bytes& s) {
             const FirstBlock b(s);
             setBits(s, b.selectors, 15, bitsAt(s, b.selectors, 15) - 1);
         });
     },
     BZ_DATA_ERROR},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Bzip2DecoderCase : public testing::TestWithParam<Case> {};

TEST_P(Bzip2DecoderCase, SaysWhatLibbz2Says) {
    const Bytes stream = GetParam().make();
    EXPECT_EQ(byLibbz2(stream).run.ret, GetParam().libbz2);
    unzip::Bzip2BlockDecoder decoder;
    expectAsLibbz2(decoder, stream, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Streams, Bzip2DecoderCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each bit of the first block's header and tables flipped, then every 31st bit of its symbols;
// and the stream cut after each of its first and last bytes and every 7th between. One decoder for
// all, as a worker keeps one.
TEST(Bzip2Decoder, SaysWhatLibbz2SaysOfEachDamage) {
    const Bytes& sound = smallStream();
    const uint64_t tablesEnd = 1000;
    unzip::Bzip2BlockDecoder decoder;
    for (uint64_t bit = 32; bit < sound.size() * 8; bit += bit < tablesEnd ? 1 : 31) {
        Bytes s = sound;
        s[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        expectAsLibbz2(decoder, s, "bit " + std::to_string(bit) + " flipped");
    }
    for (size_t size = 0; size < sound.size();
         size += size < 300 || size + 64 > sound.size() ? 1 : 7)
        expectAsLibbz2(decoder, Bytes(sound.begin(), sound.begin() + size),
                       "cut to " + std::to_string(size) + " bytes");
}

// A block of runs walked from each of its positions: its bytes turned round, some then ending in
// four equal bytes whose count is missing, some beginning with a count.
TEST(Bzip2Decoder, SaysWhatLibbz2SaysFromEachStartOfTheWalk) {
    Bytes data;
    for (unsigned n = 1; n < 40; ++n)
        data.insert(data.end(), n, static_cast<uint8_t>('a' + n % 3));
    const Bytes sound = bzip2ed(data, 1);
    unzip::Bzip2BlockDecoder decoder;
    for (uint32_t origPtr = 0; origPtr < 700; ++origPtr)
        expectAsLibbz2(
            decoder,
            changed(sound, [&](Bytes& s) { setBits(s, FirstBlock::origPtr, 24, origPtr); }),
            "origPtr " + std::to_string(origPtr));
}

// Blocks about as long as a level 1 block may be, made at level 2 and said to be of level 1; the
// last symbols of each a run.
TEST(Bzip2Decoder, SaysWhatLibbz2SaysOfBlocksAtTheLevelsLimit) {
    unzip::Bzip2BlockDecoder decoder;
    for (size_t size = 99998; size <= 100003; ++size) {
        Bytes data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = i % 2 ? 'b' : 'a';
        Bytes s = bzip2ed(data, 2);
        s[3] = '1';
        expectAsLibbz2(decoder, s, std::to_string(size) + " bytes");
    }
}

// Every bzip2 stream in a file: from each "BZh" and level digit followed by a block or end magic
// to the file's end.
std::vector<Bytes> streamsIn(const Bytes& file) {
    std::vector<Bytes> found;
    for (size_t i = 0; i + 10 <= file.size(); ++i) {
        if (file[i] != 'B' || file[i + 1] != 'Z' || file[i + 2] != 'h' || file[i + 3] < '1' ||
            file[i + 3] > '9')
            continue;
        const uint64_t magic = bitsAt(file, (i + 4) * 8, 48);
        if (magic == 0x314159265359 || magic == 0x177245385090)
            found.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(i), file.end());
    }
    return found;
}

TEST(Bzip2Decoder, SaysWhatLibbz2SaysOfEveryStreamInTheFixturesAndTheCorpus) {
    unzip::Bzip2BlockDecoder decoder;
    size_t streams = 0;
    for (const QString& dir : {sourceDir() + "/tests/archivers", corpusDir()}) {
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const std::string path = it.next().toStdString();
            std::ifstream file(path, std::ios::binary);
            const Bytes bytes{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
            for (const Bytes& s : streamsIn(bytes)) {
                expectAsLibbz2(decoder, s, path);
                ++streams;
            }
        }
    }
    // The ZIP fixtures' bzip2 members and the crafted stream at least.
    EXPECT_GE(streams, 2u);
}

} // namespace
