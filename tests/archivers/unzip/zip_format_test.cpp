// The ZIP format code linked directly: the end record search and the damage loop.
#include "archivers/unzip/end_record.h"
#include "archivers/unzip/zip_format.h"
#include "tests/archivers/common/damage.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

namespace {

std::string fixture(const std::string& name) {
    return (sourceDir() + "/tests/archivers/unzip/fixtures/").toStdString() + name;
}

TEST(FindEndRecord, ShiftOfTheArchiveInItsFile) {
    // The stub of the self-extractors is 454 bytes long.
    const std::pair<const char*, std::optional<uint64_t>> rows[] = {
        {"deflate.zip", 0},
        {"zip64.zip", 0},
        {"sfx-adjusted.exe", 0},
        {"sfx-unadjusted.exe", 454},
        {"sfx-zip64-unadjusted.exe", 454},
        {"stub-only.exe", std::nullopt},
        {"no-end-record.zip", std::nullopt},
        {"empty.zip", std::nullopt},
    };
    for (auto [name, shift] : rows) {
        SCOPED_TRACE(name);
        const auto bytes = arc::test::readFileBytes(fixture(name));
        auto src = arc::memorySource(bytes.data(), bytes.size());
        auto end = unzip::findEndRecord(*src);
        ASSERT_EQ(end.has_value(), shift.has_value());
        if (end) {
            EXPECT_EQ(end->shift, *shift);
            EXPECT_EQ(end->entries, 4u);
        }
    }
}

TEST(FindEndRecord, RecordThatCannotDescribeItsDirectoryIsRefused) {
    const auto original = arc::test::readFileBytes(fixture("deflate.zip"));
    ASSERT_GT(original.size(), 22u);
    const size_t end = original.size() - 22;
    // {byte of the end record, value}: the directory's size made larger than everything in front
    // of the record; more entries than the directory can hold.
    const std::pair<size_t, uint8_t> rows[] = {{15, 0x7F}, {11, 0x7F}};
    for (auto [at, value] : rows) {
        SCOPED_TRACE(at);
        auto bytes = original;
        bytes[end + at] = value;
        auto src = arc::memorySource(bytes.data(), bytes.size());
        EXPECT_FALSE(unzip::findEndRecord(*src));
    }
}

TEST(FindEndRecord, TheFilesOwnRecordRefusedIsDamageNotAnotherKindOfFile) {
    const std::pair<const char*, bool> rows[] = {
        {"directory-offset-high.zip", true},
        {"zip64-record-on-disk-1.zip", true},
        {"zip64-locator-names-disk-1.zip", true},
        {"no-end-record.zip", false},
        {"not-a-zip.zip", false},
        {"stub-only.exe", false},
    };
    for (auto [name, damaged] : rows) {
        SCOPED_TRACE(name);
        const auto bytes = arc::test::readFileBytes(fixture(name));
        auto src = arc::memorySource(bytes.data(), bytes.size());
        bool refused = !damaged;
        EXPECT_FALSE(unzip::findEndRecord(*src, &refused));
        EXPECT_EQ(refused, damaged);
    }
}

TEST(ZipDamage, NeverCrashesAndAlwaysGivesACode) {
    const std::vector<std::string> fixtures = {
        fixture("stored.zip"),
        fixture("deflate.zip"),
        fixture("bzip2.zip"),
        fixture("lzma.zip"),
        fixture("xz.zip"),
        fixture("zstd.zip"),
        fixture("zip64.zip"),
        fixture("sfx-unadjusted.exe"),
        fixture("mixed-encrypted.zip"),
        fixture("sevenzip-from-pipe.zip"),
    };
    arc::test::runDamageLoop(unzip::kZipFormat, fixtures, 500);
}

} // namespace
