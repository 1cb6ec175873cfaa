// The xz decoder on threads against itself on one, on a stream of many blocks, sound and damaged:
// the same outcome, the same reason, and for a sound stream the same bytes; and what it holds of
// the memory account.
#include "archivers/common/crc32.h"
#include "archivers/common/memory_account.h"
#include "archivers/unzip/codecs.h"
#include "archivers/unzip/workspace.h"
#include "archivers/unzip/xz_blocks.h"
#include "archivers/unzip/zip_format.h"
#include "tests/archivers/common/damage.h"
#include "tests/archivers/unzip/decoded_result.h"
#include "tests/archivers/unzip/scripted_threads.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <lzma.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Text of a small vocabulary from a fixed generator.
Bytes text(size_t size) {
    static const char* const kWords[] = {"lzma ",  "block ", "thread ", "stream ",
                                         "index ", "check ", "filter ", "dictionary\n"};
    Bytes data;
    uint64_t x = 88172645463325252ull;
    while (data.size() < size) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const char* w = kWords[x % 8];
        data.insert(data.end(), w, w + std::strlen(w));
    }
    data.resize(size);
    return data;
}

// An xz stream of blocks of 64 KiB, each with its sizes in its header, as xz -T writes them, with
// a dictionary of kDictionary.
constexpr uint32_t kDictionary = 1 << 20;

Bytes xzBlocks(const Bytes& data) {
    lzma_stream strm = LZMA_STREAM_INIT;
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    options.dict_size = kDictionary;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_mt mt{};
    mt.threads = 2;
    mt.block_size = 64 * 1024;
    mt.filters = filters;
    mt.check = LZMA_CHECK_CRC64;
    EXPECT_EQ(lzma_stream_encoder_mt(&strm, &mt), LZMA_OK);
    Bytes out(data.size() + 65536);
    strm.next_in = data.data();
    strm.avail_in = data.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    EXPECT_EQ(lzma_code(&strm, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(strm.total_out);
    lzma_end(&strm);
    return out;
}

const Bytes& data() {
    static const Bytes d = text(1500000);
    return d;
}

const Bytes& packed() {
    static const Bytes p = xzBlocks(data());
    return p;
}

// Rewrites the header of the stream's block number `index` (counted from 0) with `change`, in
// the same number of bytes and with its CRC: the stream stays sound up to that block.
void rewriteBlockHeader(Bytes& s, size_t index, const std::function<void(lzma_block&)>& change) {
    lzma_stream_flags flags;
    ASSERT_EQ(lzma_stream_header_decode(&flags, s.data()), LZMA_OK);
    size_t at = LZMA_STREAM_HEADER_SIZE;
    for (size_t i = 0;; ++i) {
        ASSERT_LT(at, s.size());
        ASSERT_NE(s[at], 0) << "the stream has " << i << " blocks";
        lzma_filter filters[LZMA_FILTERS_MAX + 1];
        lzma_block block{};
        block.check = flags.check;
        block.header_size = lzma_block_header_size_decode(s[at]);
        block.filters = filters;
        ASSERT_EQ(lzma_block_header_decode(&block, nullptr, &s[at]), LZMA_OK);
        const size_t next = at + static_cast<size_t>(lzma_block_total_size(&block));
        if (i == index) {
            change(block);
            ASSERT_EQ(lzma_block_header_encode(&block, &s[at]), LZMA_OK);
            lzma_filters_free(filters, nullptr);
            return;
        }
        lzma_filters_free(filters, nullptr);
        at = next;
    }
}

// The serial decoder: liblzma's, as the codec runs it outside a member pool.
unzip_test::Decoded decodeSerially(const Bytes& stream, uint64_t declared) {
    const unzip::MemberInfo member{95, 0, stream.size(), declared};
    return unzip_test::decodeInMemory(stream, [&](arc::InputStream& in, arc::Sink& sink) {
        unzip::Workspace work;
        return unzip::findCodec(95)->decode(in, member, work, sink);
    });
}

// The blocks on threads as `threads` answers, the blocks in flight holding at most `memory`.
unzip_test::Decoded decodeInBlocks(const Bytes& stream, uint64_t declared,
                                   arc::PieceThreads& threads, uint64_t memory) {
    const unzip::MemberInfo member{95, 0, stream.size(), declared};
    return unzip_test::decodeInMemory(stream, [&](arc::InputStream& in, arc::Sink& sink) {
        unzip::Workspace work;
        const size_t read = in.read(work.input(), unzip::kBufferSize);
        return unzip::decodeXzBlocks(in, member, work, sink, read, threads, memory);
    });
}

constexpr uint64_t kMiB = 1 << 20;

struct Budget {
    const char* name;
    std::vector<unsigned> answers;
    uint64_t memory;
};

const Budget kBudgets[] = {
    {"one thread", {1}, 64 * kMiB},
    {"two threads", {2}, 64 * kMiB},
    {"seven threads", {7}, 64 * kMiB},
    {"64 threads", {64}, 1024 * kMiB},
    {"raised and lowered at every block", {1, 8, 3, 1, 6, 2, 2, 7}, 64 * kMiB},
    {"memory for two blocks on eight threads", {8}, 2 * kDictionary + 300 * 1024},
};

struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    uint64_t declared;
    arc::Outcome serial;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    {"Sound", [](Bytes&) {}, 1500000, arc::Outcome::Ok},
    {"FlippedByteInAMiddleBlock", [](Bytes& s) { s[s.size() / 2] ^= 0x10; }, 1500000,
     arc::Outcome::BrokenData},
    {"CutInAMiddleBlock", [](Bytes& s) { s.resize(s.size() / 2); }, 1500000,
     arc::Outcome::BrokenData},
    {"CutInTheIndex", [](Bytes& s) { s.resize(s.size() - 20); }, 1500000, arc::Outcome::BrokenData},
    {"ByteToSpare", [](Bytes& s) { s.push_back(0); }, 1500000, arc::Outcome::BrokenData},
    {"DeclaredSizeTooSmall", [](Bytes&) {}, 1000000, arc::Outcome::MemberCrc},
    // Beyond what any block may take: refused on any number of threads, the blocks before it
    // passed on.
    {"MiddleBlockDictionaryOverTheLimit",
     [](Bytes& s) {
         rewriteBlockHeader(s, 10, [](lzma_block& b) {
             static_cast<lzma_options_lzma*>(b.filters[0].options)->dict_size = 128 << 20;
         });
     },
     1500000, arc::Outcome::OutOfMemory},
    // Decoded on the thread that reads the stream, between blocks decoded on others.
    {"MiddleBlockWithoutSizes",
     [](Bytes& s) {
         rewriteBlockHeader(s, 10, [](lzma_block& b) {
             b.compressed_size = LZMA_VLI_UNKNOWN;
             b.uncompressed_size = LZMA_VLI_UNKNOWN;
         });
     },
     1500000, arc::Outcome::Ok},
    {"MiddleBlockClaimsAByteMore",
     [](Bytes& s) { rewriteBlockHeader(s, 10, [](lzma_block& b) { ++b.uncompressed_size; }); },
     1500000, arc::Outcome::BrokenData},
};

class XzThreads : public testing::TestWithParam<Case> {};

TEST_P(XzThreads, AgreeWithOneThread) {
    Bytes stream = packed();
    GetParam().change(stream);
    const unzip_test::Decoded serial = decodeSerially(stream, GetParam().declared);
    ASSERT_EQ(serial.outcome, GetParam().serial);
    if (serial.outcome == arc::Outcome::Ok) {
        EXPECT_EQ(serial.crc, arc::crc32Update(0, data().data(), data().size()));
    }
    for (const Budget& budget : kBudgets) {
        SCOPED_TRACE(budget.name);
        unzip_test::ScriptedThreads threads(budget.answers);
        unzip_test::expectSame(decodeInBlocks(stream, GetParam().declared, threads, budget.memory),
                               serial);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, XzThreads, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Where a damaged byte tells most: the stream header, each block's header and check, the index
// and the footer; any byte of the stream otherwise.
std::vector<size_t> structureBytes(const Bytes& s) {
    std::vector<size_t> at;
    for (size_t i = 0; i < LZMA_STREAM_HEADER_SIZE; ++i)
        at.push_back(i);
    lzma_stream_flags flags;
    EXPECT_EQ(lzma_stream_header_decode(&flags, s.data()), LZMA_OK);
    size_t block = LZMA_STREAM_HEADER_SIZE;
    while (block < s.size() && s[block] != 0) {
        lzma_filter filters[LZMA_FILTERS_MAX + 1];
        lzma_block b{};
        b.check = flags.check;
        b.header_size = lzma_block_header_size_decode(s[block]);
        b.filters = filters;
        if (lzma_block_header_decode(&b, nullptr, &s[block]) != LZMA_OK) break;
        lzma_filters_free(filters, nullptr);
        const size_t next = block + static_cast<size_t>(lzma_block_total_size(&b));
        for (size_t i = 0; i < b.header_size; ++i)
            at.push_back(block + i);
        for (size_t i = next - lzma_check_size(flags.check); i < next; ++i)
            at.push_back(i);
        block = next;
    }
    for (size_t i = block; i < s.size(); ++i)
        at.push_back(i);
    return at;
}

// Damaged copies of a stream of many blocks, decoded on threads and on one: the same outcome and
// reason, and the same output up to the failure (all of it but where the declared size stops
// it).
TEST(XzThreads, DamagedStreamsAgreeWithOneThread) {
    const Bytes sound = xzBlocks(text(400000));
    const std::vector<size_t> structure = structureBytes(sound);
    std::mt19937 random(33);
    for (int round = 0; round < 200; ++round) {
        Bytes s = sound;
        uint64_t declared = 400000;
        const unsigned kind = random() % 5;
        const auto somewhere = [&](bool inStructure) {
            return inStructure ? structure[random() % structure.size()] : random() % s.size();
        };
        if (kind <= 1) { // one byte changed, in the structure or anywhere
            s[somewhere(kind == 0)] ^= static_cast<uint8_t>(1 + random() % 255);
        } else if (kind <= 3) { // cut short, in the structure or anywhere
            s.resize(somewhere(kind == 2));
        } else { // declared too small, and a byte changed or not
            declared = random() % declared;
            if (random() % 2) s[somewhere(false)] ^= 0x40;
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        const unzip_test::Decoded serial = decodeSerially(s, declared);
        unzip_test::ScriptedThreads threads({4, 1, 3});
        const unzip_test::Decoded threaded = decodeInBlocks(s, declared, threads, 64 * kMiB);
        unzip_test::expectSame(threaded, serial);
        if (serial.outcome != arc::Outcome::MemberCrc) {
            EXPECT_EQ(threaded.length, serial.length);
            EXPECT_EQ(threaded.crc, serial.crc);
        }
    }
}

// A ZIP of `members` members of method 95, each holding `stream`, the xz of `data`.
Bytes xzZip(const Bytes& stream, const Bytes& data, unsigned members) {
    Bytes fields; // from the version needed to the name's length
    const auto put = [](Bytes& out, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(fields, 63, 2);
    put(fields, 0, 2);
    put(fields, 95, 2);
    put(fields, 0, 4);
    put(fields, arc::crc32Update(0, data.data(), data.size()), 4);
    put(fields, stream.size(), 4);
    put(fields, data.size(), 4);
    put(fields, 1, 2);
    put(fields, 0, 2);
    Bytes zip, directory;
    for (unsigned i = 0; i < members; ++i) {
        put(directory, 0x02014b50, 4);
        put(directory, 63, 2);
        directory.insert(directory.end(), fields.begin(), fields.end());
        directory.insert(directory.end(), 2 + 2 + 2 + 4, 0); // comment, disk, attributes
        put(directory, zip.size(), 4);
        directory.push_back(static_cast<uint8_t>('a' + i));
        put(zip, 0x04034b50, 4);
        zip.insert(zip.end(), fields.begin(), fields.end());
        zip.push_back(static_cast<uint8_t>('a' + i));
        zip.insert(zip.end(), stream.begin(), stream.end());
    }
    const size_t directoryAt = zip.size();
    zip.insert(zip.end(), directory.begin(), directory.end());
    put(zip, 0x06054b50, 4);
    put(zip, 0, 4);
    put(zip, members, 2);
    put(zip, members, 2);
    put(zip, directory.size(), 4);
    put(zip, directoryAt, 4);
    put(zip, 0, 2);
    return zip;
}

// Members hold from the account what their blocks in flight may take before they start, and no
// more than the account's limit between them however many threads their test has: with a limit
// smaller than the threads' memory (two blocks' here) a member keeps fewer blocks in flight, and
// members wait for each other, to the same end.
TEST(XzThreadsMemory, HeldFromTheAccountWithinItsLimit) {
    arc::MemoryAccount& account = arc::memoryAccount();
    const uint64_t before = account.limit();
    for (unsigned members : {1u, 3u}) {
        const Bytes zip = xzZip(packed(), data(), members);
        for (uint64_t limit : {uint64_t(0), 3 * kMiB}) {
            SCOPED_TRACE(testing::Message()
                         << members << " members, limit " << limit / kMiB << " MiB");
            account.setLimit(limit);
            for (unsigned threads : {1u, 2u, 7u, 64u}) {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                account.resetPeak();
                auto src = arc::memorySource(zip.data(), zip.size());
                EXPECT_EQ(arc::test::testOnThreads(unzip::kZipFormat, *src, threads).code, 0);
                EXPECT_GE(account.peak(), kDictionary) << "the dictionary is accounted";
                if (threads > 1 && limit == 0) {
                    EXPECT_GE(account.peak(), 2 * kDictionary) << "so are the blocks in flight";
                }
                if (limit > 0) {
                    EXPECT_LE(account.peak(), limit);
                }
                EXPECT_EQ(account.held(), 0u);
            }
        }
    }
    account.setLimit(before);
}

} // namespace
