// The xz decoder on threads against itself on one, on a stream of many blocks, sound and damaged:
// the same outcome, the same reason, and for a sound stream the same bytes.
#include "archivers/common/crc32.h"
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

// An xz stream of blocks of 64 KiB, each with its sizes in its header, as xz -T writes them.
Bytes xzBlocks(const Bytes& data) {
    lzma_stream strm = LZMA_STREAM_INIT;
    lzma_mt mt{};
    mt.threads = 2;
    mt.block_size = 64 * 1024;
    mt.preset = 1;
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
    for (unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        unzip_test::expectSame(decode(stream, GetParam().declared, threads), serial);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, XzThreads, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
