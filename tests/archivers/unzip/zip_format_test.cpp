// The ZIP format code linked directly: the end record search, members read past the first
// read's reach, and the damage loop.
#include "archivers/common/crc32.h"
#include "archivers/common/result_codes.h"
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
        {"zip64-classic-values.zip", 0},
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
        unzip::Refusal refusal = arc::Reason::Text;
        EXPECT_FALSE(unzip::findEndRecord(*src, &refusal));
        EXPECT_EQ(refusal.has_value(), damaged);
    }
}

using Bytes = std::vector<uint8_t>;

void putLe(Bytes& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An archive of one stored member named "m" whose local header carries `localExtra` bytes of
// an extra field (id 0xCAFE) the directory does not have.
Bytes storedArchive(const Bytes& data, uint16_t localExtra) {
    const uint32_t crc = arc::crc32Update(0, data.data(), data.size());
    Bytes zip;
    auto fields = [&](const char* signature, bool central) {
        zip.insert(zip.end(), signature, signature + 4);
        if (central) putLe(zip, 20, 2); // made by
        putLe(zip, 20, 2);              // needed
        putLe(zip, 0, 2);               // flags
        putLe(zip, 0, 2);               // method: stored
        putLe(zip, 0x58210000, 4);      // time and date
        putLe(zip, crc, 4);
        putLe(zip, data.size(), 4);
        putLe(zip, data.size(), 4);
        putLe(zip, 1, 2); // name length
    };
    fields("PK\3\4", false);
    putLe(zip, localExtra, 2);
    zip.push_back('m');
    if (localExtra >= 4) {
        putLe(zip, 0xCAFE, 2);
        putLe(zip, localExtra - 4, 2);
        zip.resize(zip.size() + localExtra - 4, 0);
    }
    zip.insert(zip.end(), data.begin(), data.end());
    const size_t directoryAt = zip.size();
    fields("PK\1\2", true);
    zip.resize(zip.size() + 2 + 2 + 2 + 2 + 4 + 4, 0); // extra, comment, disk, attributes, at 0
    zip.push_back('m');
    const size_t directorySize = zip.size() - directoryAt;
    zip.insert(zip.end(), {'P', 'K', 5, 6});
    putLe(zip, 0, 4);
    putLe(zip, 1, 2);
    putLe(zip, 1, 2);
    putLe(zip, directorySize, 4);
    putLe(zip, directoryAt, 4);
    putLe(zip, 0, 2);
    return zip;
}

TEST(ZipMembers, DataAndHeadersBeyondTheFirstReadAreReadOnFromTheArchive) {
    // A member far larger than the read that gets its header, and local headers longer than
    // that read looks ahead; a byte changed at the far end, and one changed right behind what
    // the first read got.
    Bytes data(700000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const arc::Command command{{"-t"}, "test"};
    for (uint16_t extra : {0, 600, 40000}) {
        SCOPED_TRACE(extra);
        const Bytes sound = storedArchive(data, extra);
        const size_t dataAt = 31 + extra;
        for (const size_t flipAt : {size_t{0}, dataAt + data.size() - 1, size_t{256 * 1024}}) {
            Bytes bytes = sound;
            if (flipAt != 0) bytes[flipAt] ^= 0x55;
            auto src = arc::memorySource(bytes.data(), bytes.size());
            EXPECT_EQ(unzip::kZipFormat.checkStructure(*src), arc::Outcome::Ok);
            EXPECT_EQ(unzip::kZipFormat.test(*src, command, arc::ThreadBudget(1)).outcome,
                      flipAt == 0 ? arc::Outcome::Ok : arc::Outcome::MemberCrc);
        }
    }
}

// Stored members "a", "b", "c" of 10 bytes each, one after another, listed by the directory in
// `order` (indices into a, b, c), entry i claiming `packed[i]` bytes of data.
Bytes listedInOrder(const std::vector<int>& order, const std::vector<uint32_t>& packed) {
    const Bytes data(10, 'x');
    const uint32_t crc = arc::crc32Update(0, data.data(), data.size());
    Bytes zip, directory;
    auto fields = [&](Bytes& out, bool central, uint32_t size) {
        if (central) putLe(out, 20, 2); // made by
        putLe(out, 20, 2);              // needed
        putLe(out, 0, 4);               // flags, method: stored
        putLe(out, 0x58210000, 4);      // time and date
        putLe(out, crc, 4);
        putLe(out, size, 4);
        putLe(out, size, 4);
        putLe(out, 1, 2); // name length
    };
    for (char name : {'a', 'b', 'c'}) {
        zip.insert(zip.end(), {'P', 'K', 3, 4});
        fields(zip, false, 10);
        putLe(zip, 0, 2);
        zip.push_back(uint8_t(name));
        zip.insert(zip.end(), data.begin(), data.end());
    }
    for (size_t i = 0; i < order.size(); ++i) {
        directory.insert(directory.end(), {'P', 'K', 1, 2});
        fields(directory, true, packed[i]);
        putLe(directory, 0, 8); // extra, comment, disk, internal attributes
        putLe(directory, 0, 4); // external attributes
        putLe(directory, 41 * order[i], 4);
        directory.push_back(uint8_t('a' + order[i]));
    }
    const size_t directoryAt = zip.size();
    zip.insert(zip.end(), directory.begin(), directory.end());
    zip.insert(zip.end(), {'P', 'K', 5, 6});
    putLe(zip, 0, 4);
    putLe(zip, order.size(), 2);
    putLe(zip, order.size(), 2);
    putLe(zip, directory.size(), 4);
    putLe(zip, directoryAt, 4);
    putLe(zip, 0, 2);
    return zip;
}

// The directory is held as its entries' extents alone and read a second time for the members:
// members are tested in its order whatever their order in the file, and of the entries that
// overlap, the first in its order is named.
TEST(ZipDirectory, MembersGoInTheDirectorysOrderAndItsFirstOverlapIsNamed) {
    struct Row {
        const char* name;
        std::vector<int> order;
        std::vector<uint32_t> packed;
        uint16_t code;
        const char* report;
    };
    const Row rows[] = {
        {"in file order", {0, 1, 2}, {10, 10, 10}, 0, "ok a\nok b\nok c\n"},
        {"in another order", {2, 0, 1}, {10, 10, 10}, 0, "ok c\nok a\nok b\n"},
        {"two overlaps",
         {2, 1, 0},
         {10, 20, 20},
         arc::kBrokenHeader,
         "0x8017: directory entry 1: its local header at 41 and 20 bytes of data overlap what "
         "begins at 82\n"},
        {"one entry twice",
         {0, 1, 0},
         {10, 10, 10},
         arc::kBrokenHeader,
         "0x8017: two entries name the same local header, at 0\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes bytes = listedInOrder(row.order, row.packed);
        auto src = arc::memorySource(bytes.data(), bytes.size());
        for (unsigned threads : {1u, 4u}) {
            const arc::test::Tested tested =
                arc::test::testOnThreads(unzip::kZipFormat, *src, threads);
            EXPECT_EQ(static_cast<uint16_t>(tested.code), row.code) << threads << " threads";
            EXPECT_EQ(arc::test::readable(tested.report), row.report) << threads << " threads";
        }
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

// Every member's fate asked for: an encrypted member is listed in its place as skipped, and the
// archive's code is still the count of skipped members, on one thread and on eight.
TEST(ZipEveryMember, AnEncryptedMemberIsListedAsSkipped) {
    const Bytes bytes = arc::test::readFileBytes(fixture("mixed-encrypted.zip"));
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        auto src = arc::memorySource(bytes.data(), bytes.size());
        arc::ReportScope report(true);
        const arc::TestResult result = arc::testArchive(
            unzip::kZipFormat, *src, arc::Command{{}, "memory"}, arc::ThreadBudget(threads));
        EXPECT_EQ(arc::resultCode(result), 1);
        EXPECT_EQ(arc::test::readable(report.text(result.outcome)),
                  "ok text.txt\nskipped random.bin: encrypted\n");
    }
}

} // namespace
