// UNZIP.DLL through its real exported calls, loaded from the build tree as the program loads it.
#include "archivers/common/report_record.h"
#include "archivers/common/result_codes.h"
#include "tests/archivers/common/dll_test.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class UnzipDll : public arc::test::DllTest<ZIP> {
  protected:
    static std::string fixture(const std::string& name) {
        return (sourceDir() + "/tests/archivers/unzip/fixtures/").toStdString() + name;
    }
    // The test command exactly as the program builds it: option text, one blank, the path.
    static uint16_t test(const std::string& name) { return run("-t " + fixture(name)); }
};

TEST_F(UnzipDll, VersionIdleAndBackgroundMode) {
    EXPECT_EQ(dll->getVersion(), 100);
    EXPECT_EQ(dll->getRunning(), 0);
    EXPECT_NE(dll->setBackGroundMode(-1), 0);
}

struct Row {
    const char* name;
    int16_t mode0;                // CheckArchive(path, 0)
    bool structure;               // CheckArchive(path, 2) nonzero
    uint16_t command;             // the test command's code
    const char* reason = nullptr; // for a failure: what the report's last line says
};

// Every fixture, its three answers and the reason of a failure. make-fixtures.sh says how each
// was made.
const Row kRows[] = {
    // Every supported method passes (a folder entry and an empty member included).
    {"stored.zip", 1, true, 0},
    {"deflate.zip", 1, true, 0},
    {"bzip2.zip", 1, true, 0},
    {"lzma.zip", 1, true, 0},
    {"xz.zip", 1, true, 0},
    {"zstd.zip", 1, true, 0},
    {"zip64.zip", 1, true, 0},
    // The classic end record with the zip64 record's values in place of its placeholders.
    {"zip64-classic-values.zip", 1, true, 0},
    // Encrypted members and methods not decoded are skipped and counted.
    {"zipcrypto.zip", 1, true, 2},
    {"aes.zip", 1, true, 1},
    {"mixed-encrypted.zip", 1, true, 1},
    {"deflate64.zip", 1, true, 0},
    // 7-Zip stores the incompressible member; the PPMd one is skipped.
    {"ppmd.zip", 1, true, 1},
    // Self-extractors, with offsets adjusted by zip -A and as they were.
    {"sfx-adjusted.exe", 1, true, 0},
    {"sfx-unadjusted.exe", 1, true, 0},
    {"sfx-zip64-unadjusted.exe", 1, true, 0},
    {"stub-only.exe", 0, false, arc::kNotArchive, "no end of central directory record"},
    // Faults.
    {"stored-flipped-data.zip", 1, true, arc::kMemberCrc,
     "member \"text.txt\": CRC-32 of the data is A921A1C7, the directory says CD6EB095"},
    {"deflate-flipped-data.zip", 1, true, arc::kMemberCrc,
     "member \"text.txt\": CRC-32 of the data is B7F3B79F"},
    {"deflate-invalid-block.zip", 1, true, arc::kBrokenData,
     "method 8 data (3805 bytes at 38) does not decode"},
    {"deflate-claims-4gib.zip", 1, true, arc::kMemberCrc,
     "60393 bytes decoded, the directory says 4294967280"},
    {"deflate-claims-100-bytes.zip", 1, true, arc::kMemberCrc,
     "decodes to more than the 100 bytes the directory says"},
    // A file that claims ZIP is recognised, so a self-extractor cut short is tested, not "no
    // archive".
    {"truncated.zip", 1, false, arc::kReadError, "the file is cut short"},
    {"no-end-record.zip", 1, false, arc::kReadError, "the file is cut short"},
    {"central-local-mismatch.zip", 1, false, arc::kBrokenHeader,
     "the local header at 0 names another file than the directory"},
    // With the end record and the directory there, a damaged start or a directory that points
    // elsewhere is a damaged ZIP.
    {"first-local-signature.zip", 1, false, arc::kBrokenHeader, "no local header signature at 0"},
    {"first-local-zeroed.zip", 1, false, arc::kBrokenHeader, "no local header signature at 0"},
    {"directory-offset-low.zip", 1, false, arc::kBrokenHeader,
     "its local header at 9922 and 0 bytes of data overlap what begins at 9958"},
    {"directory-offset-high.zip", 1, false, arc::kBrokenHeader,
     "the end record's directory (its offset and size) does not lie in front of it"},
    {"entry-points-at-next-member.zip", 1, false, arc::kBrokenHeader,
     "two entries name the same local header, at 3843"},
    // A stream must end where the member's compressed bytes end.
    {"deflate-bytes-to-spare.zip", 1, true, arc::kBrokenData,
     "its stream ends 1 bytes before its data does"},
    {"deflate-byte-missing.zip", 1, true, arc::kBrokenData, "its data ends before its stream does"},
    // Members sharing bytes are found from the directory, before anything is decoded.
    {"overlapping-bomb.zip", 1, false, arc::kBrokenHeader,
     "directory entry 0: its local header at 0 and 144 bytes of data overlap what begins at 36"},
    // Local zip64 sizes with 32-bit sizes in the directory: sound when they agree.
    {"sevenzip-from-pipe.zip", 1, true, 0},
    {"sevenzip-from-pipe-local-size-wrong.zip", 1, false, arc::kBrokenHeader,
     "sizes 60394/3849, the directory CD6EB095 and 60393/3849"},
    // Local flags that contradict the directory; zip64 records on another disk.
    {"local-flags-encrypted.zip", 1, false, arc::kBrokenHeader,
     "has flags 0001, the directory 0002"},
    {"local-flags-descriptor.zip", 1, false, arc::kBrokenHeader,
     "has flags 0008, the directory 0002"},
    {"local-flags-ffff.zip", 1, false, arc::kBrokenHeader, "has flags FFFF, the directory 0002"},
    {"zip64-record-on-disk-1.zip", 1, false, arc::kBrokenHeader,
     "the zip64 end record or its locator names another disk"},
    {"zip64-locator-names-disk-1.zip", 1, false, arc::kBrokenHeader,
     "the zip64 end record or its locator names another disk"},
    {"zip64-record-entries-here-differ.zip", 1, false, arc::kBrokenHeader,
     "the zip64 end record counts other entries on this disk than in the archive"},
    {"zip64-record-size-wrong.zip", 1, false, arc::kBrokenHeader,
     "the zip64 end record's size field does not make it end where its locator begins"},
    // A classic end record field that is no placeholder must agree with the zip64 record.
    {"zip64-classic-disk-contradicts.zip", 1, false, arc::kBrokenHeader,
     "the end record's disk number contradicts the zip64 end record's"},
    {"zip64-classic-directory-disk-contradicts.zip", 1, false, arc::kBrokenHeader,
     "the end record's disk of the directory contradicts the zip64 end record's"},
    {"zip64-classic-entries-here-contradicts.zip", 1, false, arc::kBrokenHeader,
     "the end record's count of entries on this disk contradicts the zip64 end record's"},
    {"zip64-classic-entries-contradicts.zip", 1, false, arc::kBrokenHeader,
     "the end record's count of entries contradicts the zip64 end record's"},
    {"zip64-classic-size-contradicts.zip", 1, false, arc::kBrokenHeader,
     "the end record's directory size contradicts the zip64 end record's"},
    {"zip64-classic-offset-contradicts.zip", 1, false, arc::kBrokenHeader,
     "the end record's directory offset contradicts the zip64 end record's"},
    {"empty.zip", 0, false, arc::kNotArchive, "no end of central directory record"},
    {"not-a-zip.zip", 0, false, arc::kNotArchive, "no end of central directory record"},
    {"with blanks/a b.zip", 1, true, 0},
};

TEST_F(UnzipDll, EveryFixtureGetsItsAnswerFromAllThreeCalls) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string path = fixture(row.name);
        EXPECT_EQ(checkArchive(path, 0), row.mode0);
        EXPECT_EQ(checkArchive(path, 2) != 0, row.structure);
        EXPECT_EQ(test(row.name), row.command);
        EXPECT_EQ(dll->getRunning(), 0);
        // The report of a failure ends with the code and its reason.
        char report[4096] = "";
        dll->command(("-t " + path).c_str(), report, sizeof report);
        const std::vector<std::string> lines =
            arc::readableLines(report, [](const std::string& value) { return value; });
        const std::string last = lines.empty() ? std::string() : lines.back();
        if (row.reason) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%04X", row.command);
            EXPECT_EQ(last.rfind(code, 0), 0u) << last;
            EXPECT_NE(last.find(row.reason), std::string::npos) << last;
        } else {
            EXPECT_EQ(last.rfind("0x", 0), std::string::npos) << last;
        }
    }
}

TEST_F(UnzipDll, AMissingFileOrAFolderCannotBeOpened) {
    const std::string folder = fixture("");
    const std::string missing = fixture("missing.zip");
    for (const std::string& path : {folder, missing}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(checkArchive(path, 0), 0);
        EXPECT_EQ(checkArchive(path, 2), 0);
        EXPECT_EQ(static_cast<uint16_t>(dll->command(("-t " + path).c_str(), nullptr, 0)),
                  arc::kCannotOpen);
    }
}

TEST_F(UnzipDll, OnlyTheTestCommandRuns) {
    const std::string path = fixture("deflate.zip");
    const std::pair<std::string, uint16_t> rows[] = {
        {"-t " + path, 0},
        {"t " + path, 0},
        {"-t -q " + path, 0},
        {"x " + path, arc::kBadCommand},
        {"-x " + path, arc::kBadCommand},
        {"d " + path, arc::kBadCommand},
        {"a " + path, arc::kBadCommand},
        {path, arc::kBadCommand},
        {"-t", arc::kBadCommand},
        {"", arc::kBadCommand},
    };
    for (const auto& [line, code] : rows) {
        SCOPED_TRACE(line);
        // Only a test command writes its report.
        char output[4] = "abc";
        EXPECT_EQ(static_cast<uint16_t>(dll->command(line.c_str(), output, sizeof output)), code);
        EXPECT_STREQ(output, code == arc::kBadCommand ? "abc" : "ok ");
    }
}

TEST_F(UnzipDll, CallsFromSeveralThreadsAtOnce) {
    const std::pair<const char*, uint16_t> work[] = {{"deflate.zip", 0},
                                                     {"deflate-flipped-data.zip", arc::kMemberCrc},
                                                     {"bzip2.zip", 0},
                                                     {"xz.zip", 0}};
    std::vector<std::thread> threads;
    std::vector<int> wrong(std::size(work), 0);
    for (size_t t = 0; t < std::size(work); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                wrong[t] += test(work[t].first) != work[t].second;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(std::size(work), 0));
    EXPECT_EQ(dll->getRunning(), 0);
}

TEST_F(UnzipDll, ModesOtherThanZeroAndTwoAnswerZero) {
    const std::string path = fixture("deflate.zip");
    for (int16_t mode : {1, 3, -1, 0x7FFF})
        EXPECT_EQ(checkArchive(path, mode), 0);
}

} // namespace
