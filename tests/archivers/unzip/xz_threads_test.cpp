// The xz decoder on threads against itself on one, on a stream of many blocks, sound and damaged:
// the same outcome, the same reason, and for a sound stream the same bytes; and what it holds of
// the memory account.
#include "archivers/common/crc32.h"
#include "archivers/common/memory_account.h"
#include "archivers/unzip/codecs.h"
#include "tests/archivers/unzip/decoded_result.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <lzma.h>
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
// a dictionary of kDictionary: the threads' memory at 64 threads is more than any one block may
// take (kMemoryLimit, 128 MiB).
constexpr uint32_t kDictionary = 8 << 20;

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

// Sets the dictionary of the stream's block number `index` (counted from 0) to `dictionary` in
// its header, which is encoded again with its CRC: the stream stays sound up to that block.
void setBlockDictionary(Bytes& s, size_t index, uint32_t dictionary) {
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
        if (i == index) {
            static_cast<lzma_options_lzma*>(filters[0].options)->dict_size = dictionary;
            ASSERT_EQ(lzma_block_header_encode(&block, &s[at]), LZMA_OK);
            lzma_filters_free(filters, nullptr);
            return;
        }
        lzma_filters_free(filters, nullptr);
        at += block.header_size + ((block.compressed_size + 3) & ~lzma_vli(3)) +
              lzma_check_size(flags.check);
    }
}

unzip_test::Decoded decode(const Bytes& stream, uint64_t declared, unsigned threads) {
    const unzip::MemberInfo member{95, 0, stream.size(), declared};
    return unzip_test::decodeInMemory(stream, [&](arc::InputStream& in, arc::Sink& sink) {
        unzip::Workspace work;
        work.setThreads(threads);
        return unzip::findCodec(95)->decode(in, member, work, sink);
    });
}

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
    // Beyond what any block may take, though less than the threads' memory: refused on any
    // number of threads, the blocks before it passed on.
    {"MiddleBlockDictionaryOverTheLimit",
     [](Bytes& s) { setBlockDictionary(s, 10, uint32_t(128) << 20); }, 1500000,
     arc::Outcome::OutOfMemory},
};

class XzThreads : public testing::TestWithParam<Case> {};

TEST_P(XzThreads, AgreeWithOneThread) {
    Bytes stream = packed();
    GetParam().change(stream);
    const unzip_test::Decoded serial = decode(stream, GetParam().declared, 1);
    ASSERT_EQ(serial.outcome, GetParam().serial);
    if (serial.outcome == arc::Outcome::Ok) {
        EXPECT_EQ(serial.crc, arc::crc32Update(0, data().data(), data().size()));
    }
    for (unsigned threads : {2u, 7u, 64u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        unzip_test::expectSame(decode(stream, GetParam().declared, threads), serial);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, XzThreads, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The decoder holds from the account what it may take before it takes it, and no more than the
// account's limit however many threads it is given: with a limit smaller than the threads'
// memory (two blocks' here) it runs fewer, to the same end.
TEST(XzThreadsMemory, HeldFromTheAccountWithinItsLimit) {
    constexpr uint64_t kMiB = 1 << 20;
    arc::MemoryAccount& account = arc::memoryAccount();
    const uint64_t before = account.limit();
    const unzip_test::Decoded serial = decode(packed(), data().size(), 1);
    for (uint64_t limit : {uint64_t(0), 20 * kMiB}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit / kMiB << " MiB");
        account.setLimit(limit);
        for (unsigned threads : {1u, 2u, 7u, 64u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            account.resetPeak();
            unzip_test::expectSame(decode(packed(), data().size(), threads), serial);
            EXPECT_GE(account.peak(), kDictionary) << "the dictionary is accounted";
            if (limit > 0) {
                EXPECT_LE(account.peak(), limit);
            }
            EXPECT_EQ(account.held(), 0u);
        }
    }
    account.setLimit(before);
}

} // namespace
