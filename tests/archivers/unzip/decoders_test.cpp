// The codec table's decoders on streams made here: a member that decodes to more than its
// directory entry declares is stopped at the declared size instead of being decoded to its end
// (a small member that inflates to gigabytes costs no more than its declared size).
#include "archivers/common/report.h"
#include "archivers/unzip/codecs.h"
#include "tests/archivers/common/failing_source.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <string>
#include <vector>
#include <zstd.h>

namespace {

using Bytes = std::vector<uint8_t>;

class CountingSink final : public arc::Sink {
  public:
    void put(const uint8_t*, size_t len) override { count += len; }
    uint64_t count = 0;
};

Bytes deflated(const Bytes& data) {
    Bytes out(data.size() + 1024);
    isal_zstream stream;
    isal_deflate_stateless_init(&stream);
    stream.next_in = const_cast<uint8_t*>(data.data());
    stream.avail_in = static_cast<uint32_t>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uint32_t>(out.size());
    stream.end_of_stream = 1;
    EXPECT_EQ(isal_deflate_stateless(&stream), COMP_OK);
    out.resize(stream.total_out);
    return out;
}

Bytes bzip2ed(const Bytes& data) {
    Bytes out(data.size() + 1024);
    auto size = static_cast<unsigned>(out.size());
    EXPECT_EQ(
        BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                 static_cast<unsigned>(data.size()), 1, 0, 0),
        BZ_OK);
    out.resize(size);
    return out;
}

Bytes xzed(const Bytes& data) {
    Bytes out(data.size() + 1024);
    size_t size = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(1, LZMA_CHECK_CRC32, nullptr, data.data(), data.size(),
                                      out.data(), &size, out.size()),
              LZMA_OK);
    out.resize(size);
    return out;
}

// ZIP's LZMA member: LZMA SDK version, size of the properties, the properties, the raw stream.
Bytes lzmaed(const Bytes& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes out(data.size() + 1024);
    out[0] = 9;
    out[1] = 20;
    out[2] = 5;
    out[3] = 0;
    EXPECT_EQ(lzma_properties_encode(&filters[0], out.data() + 4), LZMA_OK);
    size_t size = 9;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(), &size,
                                     out.size()),
              LZMA_OK);
    out.resize(size);
    return out;
}

Bytes zstded(const Bytes& data) {
    Bytes out(ZSTD_compressBound(data.size()));
    const size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 1);
    EXPECT_FALSE(ZSTD_isError(size));
    out.resize(size);
    return out;
}

struct Row {
    uint16_t method;
    Bytes (*compress)(const Bytes&);
    arc::Outcome declaredTooSmall; // what the decoder gives with a declared size of kDeclared
    arc::Outcome byteToSpare;      // with one byte more after the whole stream
    arc::Outcome byteMissing;      // with the stream's last byte cut off
    // The byte to spare is counted as such (zstd takes it for the start of a next frame).
    bool spareCounted;
};

constexpr uint64_t kDeclared = 1000;

constexpr auto kOk = arc::Outcome::Ok, kCrc = arc::Outcome::MemberCrc,
               kBroken = arc::Outcome::BrokenData;

const Row kRows[] = {
    // Stored data is as long as it is: its sizes are the caller's to compare.
    {0, [](const Bytes& data) { return data; }, kCrc, kCrc, kOk, false},
    {8, deflated, kCrc, kBroken, kBroken, true},
    {12, bzip2ed, kCrc, kBroken, kBroken, true},
    // The LZMA stream's length is the declared size; data that goes on is broken.
    {14, lzmaed, kBroken, kBroken, kBroken, true},
    {93, zstded, kCrc, kBroken, kBroken, false},
    {95, xzed, kCrc, kBroken, kBroken, true},
};

arc::Outcome decode(const Row& row, const Bytes& packed, uint64_t declared, CountingSink& sink) {
    const unzip::Codec* codec = unzip::findCodec(row.method);
    if (!codec) return arc::Outcome::NotArchive;
    auto src = arc::memorySource(packed.data(), packed.size());
    arc::InputStream in(*src, 0, packed.size());
    const unzip::MemberInfo member{row.method, 0, packed.size(), declared};
    unzip::Workspace work;
    return codec->decode(in, member, work, sink);
}

TEST(Decoders, StopAtTheDeclaredSize) {
    // A whole number of the decoders' buffers: the last one comes out full.
    const Bytes data(4u << 20, 'a');
    for (const Row& row : kRows) {
        SCOPED_TRACE("method " + std::to_string(row.method));
        const Bytes packed = row.compress(data);
        CountingSink whole;
        EXPECT_EQ(decode(row, packed, data.size(), whole), arc::Outcome::Ok);
        EXPECT_EQ(whole.count, data.size());
        CountingSink cut;
        EXPECT_EQ(decode(row, packed, kDeclared, cut), row.declaredTooSmall);
        EXPECT_LE(cut.count, kDeclared);
    }
}

// The reason a decode recorded, as the report gives it: the identifier and the parameters.
std::string recordedReason(const Row& row, const Bytes& packed, uint64_t declared) {
    arc::ReportScope scope;
    CountingSink sink;
    decode(row, packed, declared, sink);
    const arc::Failure failure = arc::lastFailure();
    if (!failure.reason) return {};
    std::string why = arc::reasonInfo(*failure.reason).id;
    for (const std::string& param : failure.params)
        why += " " + param;
    return why;
}

TEST(Decoders, EndWhereTheCompressedBytesEnd) {
    const Bytes data(300000, 'a');
    for (const Row& row : kRows) {
        SCOPED_TRACE("method " + std::to_string(row.method));
        Bytes spare = row.compress(data);
        spare.push_back(0);
        CountingSink sink;
        EXPECT_EQ(decode(row, spare, data.size(), sink), row.byteToSpare);
        if (row.spareCounted) {
            EXPECT_EQ(recordedReason(row, spare, data.size()), "stream-ends-inside-data 1");
        }
        const Bytes packed = row.compress(data);
        const Bytes missing(packed.begin(), packed.end() - 1);
        EXPECT_EQ(decode(row, missing, data.size(), sink), row.byteMissing);
        if (row.byteMissing == kBroken) {
            EXPECT_EQ(recordedReason(row, missing, data.size()), "data-ends-inside-stream");
        }
    }
}

// The input failing is a read error, whatever the method, and the reason says so.
TEST(Decoders, AFailingReadIsAReadError) {
    for (const Row& row : kRows) {
        SCOPED_TRACE("method " + std::to_string(row.method));
        arc::ReportScope scope;
        arc::test::FailingSource source;
        arc::InputStream in(source, 0, source.size());
        const unzip::MemberInfo member{row.method, 0, source.size(), kDeclared};
        unzip::Workspace work;
        CountingSink sink;
        EXPECT_EQ(unzip::findCodec(row.method)->decode(in, member, work, sink),
                  arc::Outcome::ReadError);
        EXPECT_EQ(arc::lastFailure().reason, arc::Reason::MemberDataUnreadable);
    }
}

} // namespace
