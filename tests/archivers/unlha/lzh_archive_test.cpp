// UNLHA.DLL's answers for sound archives of every method and level, and for each kind of damage.
#include "archivers/common/result_codes.h"
#include "tests/archivers/unlha/lzh_support.h"

#include "archivers/common/exports.h"
#include "archivers/common/report.h"
#include "archivers/common/report_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lzhtest;

// Every member of these archives decodes to its CRC: method and header level as named, folder
// trees, Shift-JIS names, and an archive that ends without its 0 byte (make-fixtures.py).
const char* const kSound[] = {
    "lh0_l0.lzh",         "lh0_l1.lzh",  "lh0_l2.lzh",  "lh1_l1.lzh",       "lh4_l1.lzh",
    "lh5_l0.lzh",         "lh5_l1.lzh",  "lh5_l2.lzh",  "lh5_l3.lzh",       "lh6_l0.lzh",
    "lh6_l1.lzh",         "lh6_l2.lzh",  "lh7_l0.lzh",  "lh7_l1.lzh",       "lh7_l2.lzh",
    "lh7_l3.lzh",         "lhx_l2.lzh",  "lzs_l0.lzh",  "lz5_l0.lzh",       "lz4_l0.lzh",
    "pm0_l0.lzh",         "tree_l1.lzh", "tree_l2.lzh", "sjis_name_l0.lzh", "sjis_name_l2.lzh",
    "no_end_mark_l0.lzh", "os9_l2.lzh",
};

TEST(LzhArchive, EverySoundArchivePassesAllThreeChecks) {
    for (const char* name : kSound) {
        const Bytes bytes = fixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(testCode(bytes), 0) << name;
        EXPECT_TRUE(structureSound(bytes)) << name;
        EXPECT_TRUE(recognised(bytes)) << name;
    }
}

TEST(LzhArchive, MembersOfAMethodNothingDecodesAreSkippedAndCounted) {
    struct Row {
        const char* name;
        int16_t code;
    };
    const Row rows[] = {
        {"lh2_l1.lzh", 1},
        {"lh3_l0.lzh", 1},
        {"unknown_method_l0.lzh", 1}, // "-zz9-", then a sound -lh5- member that is still tested
    };
    for (const Row& row : rows) {
        EXPECT_EQ(testCode(fixture(row.name)), row.code) << row.name;
        EXPECT_TRUE(structureSound(fixture(row.name))) << row.name;
    }
    // The member after the skipped one is decoded: damage in it is found.
    Bytes bytes = fixture("unknown_method_l0.lzh");
    bytes[bytes.size() - 16] ^= 0x55;
    EXPECT_EQ(testCode(bytes), code(arc::kMemberCrc));
}

TEST(LzhArchive, FaultyHeadersGiveTheirCodeAndReason) {
    struct Row {
        const char* name;
        uint16_t code;
        const char* reason; // a part of the reported reason
    };
    const Row rows[] = {
        // An extended header runs past the end of the file, the member's packed size, the
        // header's own size; one is smaller than its size field, the last one too.
        {"ext_past_file_l1.lzh", arc::kBrokenHeader,
         "header at 0: extended header at 37 runs past the end"},
        {"ext_past_packed_l1.lzh", arc::kBrokenHeader, "runs past the packed size"},
        {"ext_past_header_l2.lzh", arc::kBrokenHeader, "(size 512) runs past the header's size"},
        {"ext_too_small_l2.lzh", arc::kBrokenHeader, "has size 2, too small"},
        {"ext_too_small_last_l2.lzh", arc::kBrokenHeader, "has size 2, too small"},
        // No method, though the checksum or CRC matches: "x" for a dash, five NULs, five 0xFF.
        {"bad_method_l0.lzh", arc::kBrokenHeader, "\"xlh5-\" is no method id"},
        {"method_nuls_l0.lzh", arc::kBrokenHeader,
         "header at 0: \"\\x00\\x00\\x00\\x00\\x00\" is no method id"},
        {"method_ff_l1.lzh", arc::kBrokenHeader, "\"\\xFF\\xFF\\xFF\\xFF\\xFF\" is no method id"},
        {"method_nuls_l2.lzh", arc::kBrokenHeader, "is no method id"},
        {"huge_header_l3.lzh", arc::kBrokenHeader, "header size 2147483647 is not believed"},
        {"short_header_l0.lzh", arc::kBrokenHeader,
         "name length 10 does not fit the header size 32"},
        {"bad_level.lzh", arc::kBrokenHeader, "level 4, not 0 to 3"},
        {"header_crc_l2.lzh", arc::kHeaderChecksum, "header CRC is 0x"},
        // The first header wiped: its first byte reads as an end mark, but a member follows.
        {"first_header_zeroed_l0.lzh", arc::kBrokenHeader,
         "an end mark before any member, but data follows"},
        // The first method id wiped or garbled, the checksum or CRC stale: the header's sizes
        // still lead to the second member, so the first is lost, not absent.
        {"first_method_zeroed_l0.lzh", arc::kHeaderChecksum, "header at 0: checksum is"},
        {"first_method_zeroed_l1.lzh", arc::kHeaderChecksum, "header at 0: checksum is"},
        {"first_method_zeroed_l2.lzh", arc::kHeaderChecksum, "header at 0: header CRC is"},
        {"first_method_garbled_l1.lzh", arc::kHeaderChecksum, "header at 0: checksum is"},
    };
    for (const Row& row : rows) {
        const Bytes bytes = fixture(row.name);
        ASSERT_FALSE(bytes.empty()) << row.name;
        const Verdict verdict = testVerdict(bytes);
        EXPECT_EQ(verdict.code, code(row.code)) << row.name;
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos)
            << row.name << ": " << verdict.reason;
        EXPECT_FALSE(structureSound(bytes)) << row.name;
    }
}

// Files of the shapes that once made the start search slow: level-1 headers chained to the end
// of the file, and zeros (make-fixtures.py). Each is no archive; neither is an archive behind more
// zeros than the search looks through.
TEST(LzhArchive, HeadersChainedToTheEndOrZerosAreNoArchive) {
    Bytes farBehindZeros(arc::kSfxScanLimit + 64, 0);
    const Bytes archive = fixture("lh5_l0.lzh");
    farBehindZeros.insert(farBehindZeros.end(), archive.begin(), archive.end());
    const Bytes rows[] = {fixture("chain_scan.lzh"), fixture("zeros.lzh"), farBehindZeros};
    for (const Bytes& bytes : rows) {
        ASSERT_GT(bytes.size(), 1000u);
        EXPECT_EQ(testCode(bytes), code(arc::kNotArchive)) << bytes.size();
        EXPECT_FALSE(structureSound(bytes)) << bytes.size();
        EXPECT_FALSE(recognised(bytes)) << bytes.size();
    }
    // An archive behind the chained headers is found, in a file that is no program.
    Bytes behind = fixture("chain_scan.lzh");
    behind.insert(behind.end(), archive.begin(), archive.end());
    EXPECT_EQ(testCode(behind), 0);
}

// Level-3 candidates that each declare a header of 1 MiB and fail once it is read: the search
// reads 64 MiB of them at the most and gives up, not 1 MiB for each of the 32 768 there are.
TEST(LzhArchive, TheSearchReadsABoundedAmountOfCandidates) {
    Bytes lead(32, 0);
    const uint8_t fixed[] = {4, 0, '-', 'l', 'h', '5', '-'};
    std::copy(std::begin(fixed), std::end(fixed), lead.begin());
    lead[20] = 3;    // level
    lead[26] = 0x10; // header size 1 MiB
    lead[28] = 1;    // an extended header of 1 byte: too small
    Bytes bytes{'X'};
    while (bytes.size() < 2 * arc::kSfxScanLimit)
        bytes.insert(bytes.end(), lead.begin(), lead.end());
    const Verdict verdict = testVerdict(bytes);
    EXPECT_EQ(verdict.code, code(arc::kNotArchive));
    EXPECT_NE(verdict.reason.find("before the search had read 67108864 bytes"), std::string::npos)
        << verdict.reason;
}

// A packed size one byte too large, header CRC put right: the next header is looked for one byte
// late, on the 0 high byte of its size, which reads as the end of the archive. The first member's
// stream ends a byte before its data does, and that is damage, so the members it hides are never
// passed unchecked. The headers alone cannot tell.
TEST(LzhArchive, AStreamMustEndWhereItsPackedDataEnds) {
    const Bytes bytes = fixture("packed_one_more_l2.lzh");
    ASSERT_FALSE(bytes.empty());
    arc::ReportScope report;
    EXPECT_EQ(testCode(bytes), code(arc::kMemberCrc));
    EXPECT_NE(report.reason(arc::Outcome::MemberCrc).find("ends with 1 of its"), std::string::npos)
        << report.reason(arc::Outcome::MemberCrc);
}

// The first member of a level 0 or 1 archive with `spare` bytes more data than its stream takes:
// the bytes after the stream, the packed size that much more and the checksum put right.
Bytes withBytesToSpare(Bytes bytes, uint32_t spare) {
    const size_t headerEnd = bytes[0] + 2u;
    uint32_t packed = 0;
    std::memcpy(&packed, bytes.data() + 7, 4);
    bytes.insert(bytes.begin() + static_cast<long>(headerEnd + packed), spare, 0x00);
    packed += spare;
    std::memcpy(bytes.data() + 7, &packed, 4);
    uint8_t sum = 0;
    for (size_t i = 2; i < headerEnd; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    bytes[1] = sum;
    return bytes;
}

// The same rule for every method we decode. Our decoders see a single byte to spare; liblhasa's
// (-lh1-, -lzs-, -lz5-) read a few bytes ahead, so only more than those is seen there.
TEST(LzhArchive, EveryMethodsStreamMustTakeAllItsPackedBytes) {
    struct Row {
        const char* name;
        uint32_t spare;
    };
    const Row rows[] = {
        {"lh0_l0.lzh", 1}, {"lh4_l1.lzh", 1}, {"lh5_l0.lzh", 1}, {"lh6_l1.lzh", 1},
        {"lh7_l0.lzh", 1}, {"lz4_l0.lzh", 1}, {"pm0_l0.lzh", 1}, {"lh1_l1.lzh", 8},
        {"lzs_l0.lzh", 8}, {"lz5_l0.lzh", 8},
    };
    for (const Row& row : rows) {
        const Bytes bytes = fixture(row.name);
        ASSERT_FALSE(bytes.empty()) << row.name;
        EXPECT_EQ(testCode(withBytesToSpare(bytes, row.spare)), code(arc::kMemberCrc)) << row.name;
    }
}

// Offset of the last member's header: the last method name in the file, less two bytes.
size_t lastHeaderAt(const Bytes& bytes) {
    const char* method = "-lh5-";
    auto it = std::find_end(bytes.begin(), bytes.end(), method, method + 5);
    return static_cast<size_t>(it - bytes.begin()) - 2;
}

TEST(LzhArchive, DamageGivesTheCodeOfWhereItIs) {
    struct Row {
        const char* what;
        const char* name;
        size_t at; // byte to change; kMidData: one in the middle of the member's data
        uint8_t xorWith;
        uint16_t code;
        bool structureSound; // mode 2 reads no data, so damaged data passes it
    };
    // The middle of the file is inside the data of every fixture used here. (A flip near the
    // end may hit padding after the last code, which no decoder reads and no CRC covers.)
    constexpr size_t kMidData = SIZE_MAX;
    constexpr size_t kTime = 15, kLevel2FirstExt = 24, kLevel3FirstExt = 28;
    const Row rows[] = {
        {"data of -lh0-", "lh0_l0.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lh1-", "lh1_l1.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lh4-", "lh4_l1.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lh5-", "lh5_l1.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lh6-", "lh6_l2.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lh7-", "lh7_l3.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lzs-", "lzs_l0.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lz5-", "lz5_l0.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lhx-", "lhx_l2.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -lz4-", "lz4_l0.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data of -pm0-", "pm0_l0.lzh", kMidData, 0x55, arc::kMemberCrc, true},
        {"data early in -lh5-", "lh5_l0.lzh", 40, 0x55, arc::kMemberCrc, true},
        {"level 0 time", "lh5_l0.lzh", kTime, 0x01, arc::kHeaderChecksum, false},
        {"level 1 time", "lh7_l1.lzh", kTime, 0x01, arc::kHeaderChecksum, false},
        {"level 0 method", "lh5_l0.lzh", 4, 0x01, arc::kHeaderChecksum, false},
        {"level 0 header size", "lh5_l0.lzh", 0, 0x01, arc::kHeaderChecksum, false},
        {"level 0 name length", "lh5_l0.lzh", 21, 0x40, arc::kHeaderChecksum, false},
        {"level 1 name length", "lh5_l1.lzh", 21, 0x40, arc::kHeaderChecksum, false},
        {"level 2 time", "lh5_l2.lzh", kTime, 0x01, arc::kHeaderChecksum, false},
        {"level 2 extended size", "lh5_l2.lzh", kLevel2FirstExt, 0xFF, arc::kBrokenHeader, false},
        {"level 3 time", "lh5_l3.lzh", kTime, 0x01, arc::kHeaderChecksum, false},
        {"level 3 extended size", "lh5_l3.lzh", kLevel3FirstExt, 0x80, arc::kBrokenHeader, false},
        {"level 3 size-field width", "lh5_l3.lzh", 0, 0x02, arc::kBrokenHeader, false},
        {"level 2 packed size, past the file", "lh5_l2.lzh", 10, 0x01, arc::kHeaderChecksum, false},
    };
    for (const Row& row : rows) {
        Bytes bytes = fixture(row.name);
        ASSERT_GT(bytes.size(), 100u) << row.what;
        bytes[row.at == kMidData ? bytes.size() / 2 : row.at] ^= row.xorWith;
        EXPECT_EQ(testCode(bytes), code(row.code)) << row.what;
        EXPECT_EQ(structureSound(bytes), row.structureSound) << row.what;
    }
}

TEST(LzhArchive, CutArchivesFailWhereTheyAreCut) {
    struct Row {
        const char* what;
        const char* name;
        long keep; // bytes kept; negative: counted from the end
        uint16_t code;
    };
    const Bytes tree = fixture("tree_l2.lzh");
    const long lastHeader = static_cast<long>(lastHeaderAt(tree));
    const Row rows[] = {
        {"inside the first header's fixed part", "lh5_l0.lzh", 12, arc::kBrokenHeader},
        {"inside the first header's name", "lh5_l0.lzh", 26, arc::kBrokenHeader},
        {"inside a level 2 extended header", "lh5_l2.lzh", 30, arc::kBrokenHeader},
        {"inside a later header", "tree_l2.lzh", lastHeader + 10, arc::kBrokenHeader},
        {"just after a later header's method", "tree_l2.lzh", lastHeader + 22, arc::kBrokenHeader},
        {"inside the data", "lh5_l0.lzh", -100, arc::kReadError},
        {"inside the data of the last member", "tree_l2.lzh", -3, arc::kReadError},
        {"before the end mark only", "lh5_l0.lzh", -1, 0},
    };
    for (const Row& row : rows) {
        Bytes bytes = row.name == std::string("tree_l2.lzh") ? tree : fixture(row.name);
        bytes.resize(static_cast<size_t>(row.keep < 0 ? static_cast<long>(bytes.size()) + row.keep
                                                      : row.keep));
        EXPECT_EQ(testCode(bytes), code(row.code)) << row.what;
        EXPECT_EQ(structureSound(bytes), row.code == 0) << row.what;
    }
}

TEST(LzhArchive, AZeroByteEndsTheArchiveUnlessAHeaderFollowsIt) {
    struct Row {
        const char* what;
        Bytes bytes;
        uint16_t code;
    };
    const auto withByte = [](Bytes bytes, size_t at, uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    const auto followedBy = [](Bytes bytes, const Bytes& tail) {
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const Bytes tree = fixture("tree_l2.lzh");
    const Row rows[] = {
        {"the first header's size byte lost", withByte(fixture("lh5_l2.lzh"), 0, 0),
         arc::kBrokenHeader},
        {"a later header's size byte lost", withByte(tree, lastHeaderAt(tree), 0),
         arc::kBrokenHeader},
        {"padding after the end", followedBy(fixture("lh5_l0.lzh"), Bytes(128, 0x1A)), 0},
        {"zeros after the end", followedBy(fixture("lh5_l0.lzh"), Bytes(1000, 0)), 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(testCode(row.bytes), code(row.code)) << row.what;
        EXPECT_EQ(structureSound(row.bytes), row.code == 0) << row.what;
    }
}

// Through the exported command, as the program calls it: a path the library must open itself.
class LzhCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("unlha-command-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string fifo(const std::string& name) {
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    }
    std::string link(const std::string& name, const std::string& target) {
        const std::filesystem::path path = dir_ / name;
        std::filesystem::create_symlink(target, path);
        return path.string();
    }
    static int16_t run(const std::string& path) {
        return arc::exportCommand(unlha::kLzhFormat, ("t -+ -y1 -gm1 " + path).c_str(), nullptr, 0);
    }
    std::filesystem::path dir_;
};

TEST_F(LzhCommand, FilesThatAreNoLzhArchiveAreToldApart) {
    const Bytes zip = {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0,   0,   0, 0, 0, 0, 0, 0,
                       0,   0,   0, 0, 0,  0, 0, 0, 0, 0, 0, 'P', 'K', 5, 6, 0, 0, 0, 0};
    struct Row {
        const char* what;
        std::string path;
        uint16_t code;
    };
    const Row rows[] = {
        {"empty file", write("empty.lzh", {}), arc::kNotArchive},
        {"a lone end mark", write("zero.lzh", {0}), arc::kNotArchive},
        {"a ZIP named .lzh", write("zip.lzh", zip), arc::kNotArchive},
        {"text", write("text.lzh", Bytes(3000, 'a')), arc::kNotArchive},
        {"a folder", dir_.string(), arc::kCannotOpen},
        {"a missing file", (dir_ / "missing.lzh").string(), arc::kCannotOpen},
        // A FIFO, and a link named like an archive that points at one: opened without waiting
        // for a writer, and refused.
        {"a FIFO", fifo("pipe.lzh"), arc::kCannotOpen},
        {"a link to a FIFO", link("link.lzh", fifo("pipe2")), arc::kCannotOpen},
        {"a name with blanks", write("with blanks.lzh", fixture("lh5_l1.lzh")), 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(run(row.path), code(row.code)) << row.what;
    EXPECT_EQ(arc::exportCheckArchive(unlha::kLzhFormat, rows[2].path.c_str(), 0), 0);
    EXPECT_EQ(arc::exportCheckArchive(unlha::kLzhFormat, rows[2].path.c_str(), 2), 0);
}

// A member whose header claims fewer packed bytes than its data has: the decoder runs out of data
// and reads on past the data's end. However far that gets, a reason that names a byte names one
// of the member's own (never "byte 5290 of 5280"); past the end the data ran out.
TEST(LzhArchive, AReasonNamesAByteOfTheMembersData) {
    const lzhtest::Bytes original = lzhtest::fixture("lh5_l0.lzh");
    ASSERT_GT(original.size(), 15u);
    const uint32_t packed =
        original[7] | original[8] << 8 | original[9] << 16 | uint32_t(original[10]) << 24;
    unsigned ranOut = 0;
    for (uint32_t cut = 1; cut < 400; cut += 7) {
        SCOPED_TRACE("packed size less " + std::to_string(cut));
        lzhtest::Bytes bytes = original;
        const uint32_t claimed = packed - cut;
        for (int i = 0; i < 4; ++i)
            bytes[7 + i] = uint8_t(claimed >> (8 * i));
        uint8_t sum = 0;
        for (size_t i = 2; i < size_t(bytes[0]) + 2; ++i)
            sum = uint8_t(sum + bytes[i]);
        bytes[1] = sum;
        auto src = arc::memorySource(bytes.data(), bytes.size());
        arc::ReportScope report;
        const arc::TestResult result =
            arc::testArchive(unlha::kLzhFormat, *src, arc::Command{{}, "memory"});
        ASSERT_NE(result.outcome, arc::Outcome::Ok);
        const std::string text = report.text(result.outcome);
        const size_t last = text.rfind('\n', text.size() - 2);
        const arc::ReportRecord fail = arc::readRecord(
            text.substr(last == std::string::npos ? 0 : last + 1,
                        text.size() - (last == std::string::npos ? 0 : last + 1) - 1));
        const std::string id = fail.value("reason").value_or("");
        const std::vector<std::string> params = fail.values("arg");
        if (id.rfind("damaged-", 0) == 0) {
            ASSERT_EQ(params.size(), 2u);
            EXPECT_GE(std::stoull(params[0]), 1u);
            EXPECT_LE(std::stoull(params[0]), std::stoull(params[1])) << text;
            EXPECT_EQ(std::stoull(params[1]), claimed);
        }
        if (id == "data-ends-early-sized") ++ranOut;
    }
    EXPECT_GT(ranOut, 0u) << "some cut makes the decoder read past the data's end";
}

} // namespace
