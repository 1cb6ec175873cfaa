// ZIP archives behind a stub whose MS-DOS header tells the program's size: a self-extractor cut
// short is a ZIP, damaged, not "no archive", and mode 0 recognises it so that it is tested.
#include "archivers/common/format.h"
#include "archivers/common/report.h"
#include "archivers/common/result_codes.h"
#include "archivers/unzip/zip_format.h"
#include "tests/archivers/common/damage.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes fixture(const std::string& name) {
    return arc::test::readFileBytes(
        (sourceDir() + "/tests/archivers/unzip/fixtures/").toStdString() + name);
}

// An MS-DOS program of `size` bytes whose text names a local header signature, as a stub's
// strings may.
Bytes stub(size_t size) {
    Bytes bytes(size, 0x90);
    const size_t pages = (size + 511) / 512, last = size % 512;
    const Bytes header{
        'M', 'Z', uint8_t(last), uint8_t(last >> 8), uint8_t(pages), uint8_t(pages >> 8)};
    std::copy(header.begin(), header.end(), bytes.begin());
    bytes[0x18] = 0x1C; // no new header behind it
    const Bytes text{'P', 'K', 3, 4, 'n', 'o', 't', ' ', 'a', ' ', 'h', 'e', 'a', 'd', 'e', 'r'};
    std::copy(text.begin(), text.end(), bytes.begin() + 512);
    return bytes;
}

Bytes joined(Bytes a, const Bytes& b, size_t keep = SIZE_MAX) {
    a.insert(a.end(), b.begin(), b.begin() + static_cast<long>(std::min(keep, b.size())));
    return a;
}

TEST(ZipSelfExtractor, CutShortOrDamagedBehindItsStub) {
    const Bytes zip = fixture("deflate.zip");
    ASSERT_GT(zip.size(), 1000u);
    Bytes badSignature = zip;
    badSignature[3] = 5; // the first local header's signature
    struct Row {
        const char* name;
        Bytes bytes;
        uint16_t code;
        bool recognised;
        const char* reason;
    };
    const Row rows[] = {
        {"sound", joined(stub(30 * 1024), zip), 0, true, ""},
        {"cut in the middle", joined(stub(30 * 1024), zip, zip.size() / 2), arc::kReadError, true,
         "the archive starts at 30720, but its end was not found"},
        {"cut inside the first local header", joined(stub(30 * 1024), zip, 20), arc::kReadError,
         true, "local header at 30720: the file ends inside it"},
        {"cut right after the first local header", joined(stub(300 * 1024), zip, 60),
         arc::kReadError, true, "the archive starts at 307200"},
        {"first local header's signature damaged", joined(stub(30 * 1024), badSignature),
         arc::kBrokenHeader, true, ""},
        {"the stub alone", stub(30 * 1024), arc::kNotArchive, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto src = arc::memorySource(row.bytes.data(), row.bytes.size());
        arc::ReportScope report;
        const arc::TestResult result =
            arc::testArchive(unzip::kZipFormat, *src, arc::Command{{"-t"}, "memory"});
        EXPECT_EQ(static_cast<uint16_t>(arc::resultCode(result)), row.code);
        const std::string reason = report.reason(result.outcome);
        EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
        EXPECT_EQ(arc::recogniseArchive(unzip::kZipFormat, *src), row.recognised);
        EXPECT_EQ(arc::checkArchiveStructure(unzip::kZipFormat, *src) == arc::Outcome::Ok,
                  row.code == 0);
    }
}

} // namespace
