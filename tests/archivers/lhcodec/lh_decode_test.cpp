// The liblhasa wrapper: what comes out for whole, short, cut and garbage streams.
#include "archivers/lhcodec/lh_decode.h"
#include "archivers/unlha/crc16.h"
#include "tests/archivers/lhcodec/collect_sink.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty result, not an error, so the whole-stream test
// asserts on size and emptiness before it compares anything.
Bytes fixture(const char* name) {
    std::ifstream file((sourceDir() + "/tests/archivers/lhcodec/fixtures/").toStdString() + name,
                       std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

using lhtest::CollectSink;

// The CRC is computed here from the bytes the sink received, not asked of the decoder, so it
// vouches for what was delivered.
struct Decoded {
    arc::Outcome outcome;
    Bytes bytes;
    uint16_t crc;
};

// Decodes `data` as one member; `sourceCut` bytes are missing from the end of the file while the
// member's range still claims them, as in an archive cut short.
Decoded decode(const char* method, const Bytes& data, uint64_t outSize, size_t sourceCut = 0) {
    // The source ends `sourceCut` bytes before the range the stream is given, which is how a row
    // tells a file cut short from a stream that merely runs out. `sourceCut` must not exceed the
    // data's size, or the subtraction wraps.
    auto src = arc::memorySource(data.data(), data.size() - sourceCut);
    arc::InputStream in(*src, 0, data.size());
    CollectSink sink;
    // A new decoder for each call, so no row depends on what an earlier one left behind.
    arc::LhDecoder decoder;
    arc::Outcome outcome = decoder.decode(method, in, outSize, sink);
    return {outcome, sink.bytes, unlha::crc16(0, sink.bytes.data(), sink.bytes.size())};
}

TEST(LhDecode, KnowsTheMethodsItDecodes) {
    struct Row {
        const char* method;
        bool known;
    };
    // A name must match whole: "-lh5" lacks only its closing dash and is unknown. Empty and null
    // names must get an answer too.
    const Row rows[] = {
        {"-lh0-", true},  {"-lh1-", true},  {"-lh4-", true}, {"-lh5-", true},  {"-lh6-", true},
        {"-lh7-", true},  {"-lhx-", true},  {"-lzs-", true}, {"-lz5-", true},  {"-lz4-", true},
        {"-pm0-", true},  {"-pm1-", true},  {"-pm2-", true}, {"-lh2-", false}, {"-lh3-", false},
        {"-lh8-", false}, {"-lhd-", false}, {"", false},     {"-lh5", false},  {nullptr, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(arc::LhDecoder::canDecode(row.method), row.known)
            << (row.method ? row.method : "null");
    }
}

TEST(LhDecode, WholeStreamsGiveTheOriginalAndItsCrc) {
    const Bytes text = fixture("words.txt");
    // Pins the reference text, since an empty or altered file would make the comparisons below say
    // nothing about the decoder.
    ASSERT_EQ(text.size(), 5593u);
    for (const char* method : {"-lh5-", "-lh7-"}) {
        // The digit at index 3 of the method picks the packed file: "-lh5-" gives words.lh5.
        const Bytes packed = fixture(std::string("words.lh").append(1, method[3]).c_str());
        ASSERT_FALSE(packed.empty()) << method;
        Decoded d = decode(method, packed, text.size());
        EXPECT_EQ(d.outcome, arc::Outcome::Ok) << method;
        EXPECT_EQ(d.bytes, text) << method;
        EXPECT_EQ(d.crc, 0x66cb) << method; // the CRC jlha wrote into the member's header
    }
}

TEST(LhDecode, EndsEveryShortOrBrokenStreamWithTheRightOutcome) {
    const Bytes text = fixture("words.txt");
    const Bytes lh5 = fixture("words.lh5");
    const Bytes garbage(4096, 0xff);
    const Bytes zeros(4096, 0);
    const Bytes empty;
    // How far a decoder gets into a broken or cut stream depends on its buffering: such rows
    // only ask that the output stops short of the promised length.
    constexpr size_t kShort = SIZE_MAX;
    struct Row {
        const char* what;
        const char* method;
        // Refers to the buffers declared above, which outlive the table, so the rows share them
        // without copies.
        const Bytes& data;
        uint64_t outSize;
        size_t sourceCut;
        arc::Outcome outcome;
        size_t outLen;
    };
    // Running out inside the range is MemberCrc, running out of file is ReadError. The text has
    // 5593 bytes: asked for 5594, the stored method gives 5593 and MemberCrc; with 100 bytes cut
    // from the file it gives 5493 and ReadError.
    const Row rows[] = {
        {"stored, exact", "-lh0-", text, text.size(), 0, arc::Outcome::Ok, text.size()},
        {"stored as -lz4-", "-lz4-", text, text.size(), 0, arc::Outcome::Ok, text.size()},
        {"stored, longer than its data", "-lh0-", text, text.size() + 1, 0, arc::Outcome::MemberCrc,
         text.size()},
        {"stored, file cut", "-lh0-", text, text.size(), 100, arc::Outcome::ReadError,
         text.size() - 100},
        {"nothing to decode from nothing", "-lh5-", empty, 0, 0, arc::Outcome::Ok, 0},
        {"nothing to decode, a whole stream to spare", "-lh5-", lh5, 0, 0, arc::Outcome::MemberCrc,
         0},
        {"-lh5- asked for more than it holds", "-lh5-", lh5, text.size() * 4, 0,
         arc::Outcome::MemberCrc, text.size()},
        {"-lh5- file cut in the data", "-lh5-", lh5, text.size(), 400, arc::Outcome::ReadError,
         kShort},
        {"-lh5- of 0xFF bytes", "-lh5-", garbage, 1u << 30, 0, arc::Outcome::MemberCrc, kShort},
        {"-lh7- of zero bytes", "-lh7-", zeros, 1u << 30, 0, arc::Outcome::MemberCrc, kShort},
        {"-lh1- of 0xFF bytes", "-lh1-", garbage, 1u << 30, 0, arc::Outcome::MemberCrc, kShort},
        {"-pm2- of 0xFF bytes", "-pm2-", garbage, 1u << 30, 0, arc::Outcome::MemberCrc, kShort},
        {"no decoder", "-lh2-", lh5, text.size(), 0, arc::Outcome::NotArchive, 0},
    };
    for (const Row& row : rows) {
        Decoded d = decode(row.method, row.data, row.outSize, row.sourceCut);
        EXPECT_EQ(d.outcome, row.outcome) << row.what;
        // kShort is a marker and no length to compare with. For the garbage rows the bound is 1
        // GiB from 4096 bytes of input, so a decoder that went on producing output after its input
        // ended would fail here.
        if (row.outLen == kShort) {
            EXPECT_LT(d.bytes.size(), row.outSize) << row.what;
        } else {
            EXPECT_EQ(d.bytes.size(), row.outLen) << row.what;
        }
    }
}

} // namespace
