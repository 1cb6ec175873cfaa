// The block-parallel bzip2 decoder against the serial one on sound and damaged streams: the same
// outcome, the same reason, and for a sound stream the same bytes, on 1, 2 and 8 threads and on a
// budget that rises and falls while the stream is decoded; and never more blocks at work than
// the budget allows.
#include "archivers/common/crc32.h"
#include "archivers/common/member_pool.h"
#include "archivers/unzip/bzip2_blocks.h"
#include "archivers/unzip/codecs.h"
#include "tests/archivers/unzip/bzip2_made.h"
#include "tests/archivers/unzip/decoded_result.h"
#include "tests/archivers/unzip/scripted_threads.h"
#include "tests/support/paths.h"

#include <algorithm>
#include <atomic>
#include <bzlib.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using unzip_test::bzip2ed;
using unzip_test::ScriptedThreads;

constexpr uint64_t kBlockMagic = 0x314159265359, kEndMagic = 0x177245385090;

// Bytes drawn from `alphabet` by a fixed generator: they compress, but not to nothing.
Bytes drawn(size_t size, const std::vector<uint8_t>& alphabet) {
    Bytes data(size);
    uint64_t x = 0x9E3779B97F4A7C15;
    for (uint8_t& b : data) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = alphabet[(x >> 20) % alphabet.size()];
    }
    return data;
}

std::vector<uint8_t> letters() {
    std::vector<uint8_t> a;
    for (char c = 'a'; c <= 'z'; ++c)
        a.push_back(static_cast<uint8_t>(c));
    return a;
}

// The bytes of each block's symbol map are the block magic: 16 bits of which groups of 16 byte
// values are used (groups 1 to 3), then for each group the 16 bits of which values are,
// 0x3141, 0x5926 and 0x5359. Every block of such data has a block magic in its compressed data.
std::vector<uint8_t> magicAlphabet() {
    std::vector<uint8_t> a;
    const uint16_t maps[3] = {0x3141, 0x5926, 0x5359};
    for (unsigned g = 0; g < 3; ++g)
        for (unsigned j = 0; j < 16; ++j)
            if (maps[g] & (0x8000 >> j)) a.push_back(static_cast<uint8_t>(16 * (g + 1) + j));
    return a;
}

void flipBit(Bytes& s, uint64_t bit) {
    s[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
}

// Where each magic number starts, in bits.
std::vector<uint64_t> magics(const Bytes& s, uint64_t magic) {
    std::vector<uint64_t> at;
    uint64_t window = 0;
    for (uint64_t bit = 0; bit < s.size() * 8; ++bit) {
        window = (window << 1 | ((s[bit / 8] >> (7 - bit % 8)) & 1)) & ((uint64_t{1} << 48) - 1);
        if (bit >= 47 && window == magic) at.push_back(bit - 47);
    }
    return at;
}

struct Budget {
    const char* name;
    std::vector<unsigned> answers;
};

const Budget kBudgets[] = {
    {"one thread", {1}},
    {"two threads", {2}},
    {"eight threads", {8}},
    {"raised and lowered at every block", {1, 8, 3, 1, 6, 2, 2, 7}},
};

// The codec table's entry outside a member pool: the serial decoder.
unzip_test::Decoded decodeSerially(const Bytes& packed, uint64_t declared) {
    const unzip::MemberInfo member{12, 0, packed.size(), declared};
    return unzip_test::decodeInMemory(packed, [&](arc::InputStream& in, arc::Sink& sink) {
        unzip::Workspace work;
        return unzip::findCodec(12)->decode(in, member, work, sink);
    });
}

unzip_test::Decoded decodeInBlocks(const Bytes& packed, uint64_t declared,
                                   arc::PieceThreads& threads) {
    const unzip::MemberInfo member{12, 0, packed.size(), declared};
    return unzip_test::decodeInMemory(packed, [&](arc::InputStream& in, arc::Sink& sink) {
        return unzip::decodeBzip2Blocks(in, member, threads, sink);
    });
}

struct Case {
    const char* name;
    // The stream and the size the directory declares for it.
    std::function<std::pair<Bytes, uint64_t>()> make;
    arc::Outcome serial; // what the serial decoder says, to be sure the case is what it claims
};

// 13 blocks of level 1; the data, its stream and its magic numbers.
struct ManyBlocks {
    Bytes data = drawn(1300000, letters());
    Bytes packed = bzip2ed(data, 1);
    std::vector<uint64_t> blocks = magics(packed, kBlockMagic);
    uint64_t end = magics(packed, kEndMagic).back();
};

const ManyBlocks& many() {
    static const ManyBlocks m;
    return m;
}

// Two blocks whose coded symbols hold the block magic every six bytes, a thousand false cuts
// each (fixtures/false_magic_bzip2.py).
std::pair<Bytes, uint64_t> falseMagics(const std::function<void(Bytes&)>& change = {}) {
    std::ifstream file(sourceDir().toStdString() +
                           "/tests/archivers/unzip/fixtures/false-magic.bz2",
                       std::ios::binary);
    Bytes packed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_GE(magics(packed, kBlockMagic).size(), 2000u);
    if (change) change(packed);
    return {packed, 12000};
}

// One stream of blocks of `size` bytes of `data` each, as libbz2 never writes (none under 100k):
// each piece is compressed alone and its block taken out of that stream at its bit position.
Bytes tinyBlocks(const Bytes& data, size_t size) {
    Bytes out;
    uint64_t bits = 0;
    const auto put = [&](uint64_t value, unsigned n) {
        for (unsigned i = n; i-- > 0; ++bits) {
            if (bits % 8 == 0) out.push_back(0);
            if ((value >> i) & 1) out.back() |= static_cast<uint8_t>(0x80 >> (bits % 8));
        }
    };
    const auto bitOf = [](const Bytes& s, uint64_t bit) {
        return (s[bit / 8] >> (7 - bit % 8)) & 1;
    };
    put(0x425A6831, 32); // "BZh1"
    uint32_t combined = 0;
    for (size_t at = 0; at < data.size(); at += size) {
        const Bytes one =
            bzip2ed(Bytes(data.begin() + at, data.begin() + std::min(data.size(), at + size)), 1);
        const uint64_t end = magics(one, kEndMagic).back();
        uint32_t crc = 0;
        for (uint64_t bit = 32; bit < end; ++bit) {
            put(bitOf(one, bit), 1);
            if (bit >= 80 && bit < 112) crc = crc << 1 | bitOf(one, bit);
        }
        combined = (combined << 1 | combined >> 31) ^ crc;
    }
    put(kEndMagic, 48);
    put(combined, 32);
    return out;
}

// 3000 blocks of 30 bytes: each decodes far faster than handing it out, so they go in runs.
struct TinyBlocks {
    Bytes data = drawn(90000, letters());
    Bytes packed = tinyBlocks(data, 30);
    std::vector<uint64_t> blocks = magics(packed, kBlockMagic);
};

const TinyBlocks& tiny() {
    static const TinyBlocks t;
    return t;
}

std::pair<Bytes, uint64_t> sound(size_t size, int level) {
    const Bytes data = drawn(size, letters());
    return {bzip2ed(data, level), data.size()};
}

std::pair<Bytes, uint64_t> changed(const std::function<void(Bytes&)>& change) {
    Bytes packed = many().packed;
    change(packed);
    return {packed, many().data.size()};
}

const Case kCases[] = {
    {"OneBlock", [] { return sound(300000, 9); }, arc::Outcome::Ok},
    {"TwoBlocks", [] { return sound(150000, 1); }, arc::Outcome::Ok},
    {"ManyBlocks",
     [] {
         return std::pair{many().packed, uint64_t{many().data.size()}};
     },
     arc::Outcome::Ok},
    {"BlockMagicInsideCompressedData",
     [] {
         const Bytes data = drawn(450000, magicAlphabet());
         Bytes packed = bzip2ed(data, 1);
         // Five blocks, each with a second block magic.
         EXPECT_EQ(magics(packed, kBlockMagic).size(), 10u);
         return std::pair{packed, uint64_t{data.size()}};
     },
     arc::Outcome::Ok},
    {"BlockMagicsThroughoutTheCodedSymbols", [] { return falseMagics(); }, arc::Outcome::Ok},
    {"DamagedAmongFalseMagics",
     [] { return falseMagics([](Bytes& s) { flipBit(s, s.size() * 8 * 3 / 4); }); },
     arc::Outcome::BrokenData},
    {"CutAmongFalseMagics",
     [] { return falseMagics([](Bytes& s) { s.resize(s.size() * 3 / 4); }); },
     arc::Outcome::BrokenData},
    {"FalseMagicsDeclaredTooSmall",
     [] {
         auto [s, size] = falseMagics();
         return std::pair{s, size - 1};
     },
     arc::Outcome::MemberCrc},
    // Blocks of runs, each decoding to more than the decoder keeps for a block's turn.
    {"BlocksOfLongRuns",
     [] {
         const Bytes data(12000000, 'a');
         return std::pair{bzip2ed(data, 1), uint64_t{data.size()}};
     },
     arc::Outcome::Ok},
    {"TinyBlocks",
     [] {
         return std::pair{tiny().packed, uint64_t{tiny().data.size()}};
     },
     arc::Outcome::Ok},
    {"DamagedAmongTinyBlocks",
     [] {
         Bytes packed = tiny().packed;
         flipBit(packed, tiny().blocks[2000] + 48 + 32 + 100);
         return std::pair{packed, uint64_t{tiny().data.size()}};
     },
     arc::Outcome::BrokenData},
    {"TinyBlockCrcDamaged",
     [] {
         Bytes packed = tiny().packed;
         flipBit(packed, tiny().blocks[2500] + 48 + 9);
         return std::pair{packed, uint64_t{tiny().data.size()}};
     },
     arc::Outcome::BrokenData},
    {"NoBlocks",
     [] {
         return std::pair{bzip2ed({}, 9), uint64_t{0}};
     },
     arc::Outcome::Ok},
    {"DamagedBlockCrc",
     [] { return changed([](Bytes& s) { flipBit(s, many().blocks[5] + 48 + 7); }); },
     arc::Outcome::BrokenData},
    {"DamagedLastBlockCrc",
     [] { return changed([](Bytes& s) { flipBit(s, many().blocks.back() + 48 + 31); }); },
     arc::Outcome::BrokenData},
    {"DamagedCombinedCrc",
     [] { return changed([](Bytes& s) { flipBit(s, many().end + 48 + 3); }); },
     arc::Outcome::BrokenData},
    {"DamagedBlockData",
     [] { return changed([](Bytes& s) { flipBit(s, many().blocks[7] + 5000); }); },
     arc::Outcome::BrokenData},
    {"DamagedBlockMagic",
     [] { return changed([](Bytes& s) { flipBit(s, many().blocks[3] + 20); }); },
     arc::Outcome::BrokenData},
    {"DamagedEndMagic", [] { return changed([](Bytes& s) { flipBit(s, many().end + 40); }); },
     arc::Outcome::BrokenData},
    {"CutInsideABlock",
     [] { return changed([](Bytes& s) { s.resize(many().blocks[6] / 8 + 3000); }); },
     arc::Outcome::BrokenData},
    {"CutInsideTheEndMagic", [] { return changed([](Bytes& s) { s.resize(many().end / 8 + 3); }); },
     arc::Outcome::BrokenData},
    {"CutInsideTheCombinedCrc",
     [] { return changed([](Bytes& s) { s.resize(many().end / 8 + 8); }); },
     arc::Outcome::BrokenData},
    {"ByteToSpare", [] { return changed([](Bytes& s) { s.push_back(0); }); },
     arc::Outcome::BrokenData},
    {"SecondStreamBehind",
     [] { return changed([](Bytes& s) { s.insert(s.end(), s.begin(), s.end()); }); },
     arc::Outcome::BrokenData},
    {"DeclaredSizeTooSmall",
     [] {
         return std::pair{many().packed, uint64_t{many().data.size() - 1}};
     },
     arc::Outcome::MemberCrc},
    {"DamagedAndDeclaredTooSmall",
     [] {
         auto [s, size] = changed([](Bytes& p) { flipBit(p, many().blocks[5] + 48 + 7); });
         return std::pair{s, uint64_t{500000}};
     },
     arc::Outcome::MemberCrc},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Bzip2Blocks : public testing::TestWithParam<Case> {};

TEST_P(Bzip2Blocks, AgreeWithTheSerialDecoder) {
    const auto [packed, declared] = GetParam().make();
    const unzip_test::Decoded serial = decodeSerially(packed, declared);
    ASSERT_EQ(serial.outcome, GetParam().serial);
    for (const Budget& budget : kBudgets) {
        SCOPED_TRACE(budget.name);
        ScriptedThreads threads(budget.answers);
        unzip_test::expectSame(decodeInBlocks(packed, declared, threads), serial);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Bzip2Blocks, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// In a member pool the codec table's entry decodes a large stream in blocks, taking its threads
// from the pool's budget: on a budget of one (which may grow), of eight, and of one that another
// thread moves up and down while the member is decoded, it gives the serial decoder's outcome,
// reason and bytes, on a sound stream and on a damaged one.
TEST(Bzip2Blocks, TheCodecTakesItsThreadsFromTheMemberPool) {
    const ManyBlocks& m = many();
    Bytes damaged = m.packed;
    flipBit(damaged, m.blocks[7] + 5000);
    const struct {
        const char* name;
        const Bytes& packed;
    } streams[] = {{"sound", m.packed}, {"damaged", damaged}};
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.name);
        const unzip::MemberInfo member{12, 0, stream.packed.size(), m.data.size()};
        const auto inPool = [&](arc::ThreadBudget& threads) {
            return unzip_test::decodeInMemory(stream.packed, [&](arc::InputStream& in,
                                                                 arc::Sink& sink) {
                arc::MemberPool pool(threads);
                return pool.test([&] {
                    return pool.add("m", arc::CodePage::ShiftJis, stream.packed.size(),
                                    [&](unsigned) {
                                        unzip::Workspace work;
                                        return unzip::findCodec(12)->decode(in, member, work, sink);
                                    });
                });
            });
        };
        const unzip_test::Decoded serial = decodeSerially(stream.packed, m.data.size());
        EXPECT_EQ(serial.outcome,
                  stream.packed == m.packed ? arc::Outcome::Ok : arc::Outcome::BrokenData);
        arc::ThreadBudget one(1);
        unzip_test::expectSame(inPool(one), serial);
        arc::ThreadBudget eight(8);
        unzip_test::expectSame(inPool(eight), serial);

        arc::ThreadBudget moving(8);
        std::atomic<bool> decoded{false};
        std::thread mover([&] {
            for (unsigned i = 0; !decoded.load(); ++i) {
                moving.set((i & 3) == 0 ? 1 : 2 + i % 7);
                std::this_thread::yield();
            }
        });
        const unzip_test::Decoded got = inPool(moving);
        decoded = true;
        mover.join();
        unzip_test::expectSame(got, serial);
    }
}

// The blocks at work never exceed the latest answer (ScriptedThreads counts them), and a budget
// above one has several at work at once: thirteen blocks found in the first read are handed out
// together.
TEST(Bzip2Blocks, BlocksAtWorkFollowTheBudget) {
    const ManyBlocks& m = many();
    for (const Budget& budget : kBudgets) {
        SCOPED_TRACE(budget.name);
        ScriptedThreads threads(budget.answers);
        const unzip_test::Decoded got = decodeInBlocks(m.packed, m.data.size(), threads);
        EXPECT_EQ(got.outcome, arc::Outcome::Ok);
        const unsigned most = *std::max_element(budget.answers.begin(), budget.answers.end());
        EXPECT_EQ(threads.most() > 1, most > 1);
    }
}

} // namespace
