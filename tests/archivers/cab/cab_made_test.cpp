// CAB.DLL's checks over cabinets the tests make: a set whose one folder runs through three
// cabinets, LZX folders, several folders of several methods, reserve fields.
#include "archivers/cab/cab_format.h"
#include "archivers/common/result_codes.h"
#include "tests/archivers/cab/cab_builder.h"
#include "tests/archivers/common/damage.h"

#include <gtest/gtest.h>

namespace {

using namespace cabtest;

// `missing` is compared with the names as madeSet() gives them, in lower case; a name that no part
// has leaves the set whole.
void layOut(const ScratchDir& dir, const std::string& missing = "") {
    for (const auto& [name, bytes] : madeSet())
        if (name != missing) dir.write(name, bytes);
}

TEST(CabMadeSet, EveryPartOfAWholeSetPasses) {
    ScratchDir dir;
    layOut(dir);
    // a.txt begins in the first cabinet and ends in the second, c.txt runs from the second into
    // the third, so each is listed by both parts that carry it; b.txt lies in the second alone.
    const char* reports[] = {"ok a.txt\n", "ok a.txt\nok b.txt\nok c.txt\n", "ok c.txt\n"};
    for (int n = 1; n <= 3; ++n) {
        const std::string part = "set." + std::to_string(n) + ".cab";
        SCOPED_TRACE(part);
        const Verdict verdict = testFile(dir.path(part));
        EXPECT_EQ(verdict.code, 0) << verdict.reason;
        EXPECT_EQ(verdict.report, reports[n - 1]);
        EXPECT_TRUE(structureSoundFile(dir.path(part)));
    }
}

// The folder needs every part, so whichever part is tested, the missing one is named; its
// name is found in any case (the headers name them in upper case).
TEST(CabMadeSet, AMissingPartIsNamed) {
    struct Row {
        const char* missing;
        const char* tested;
        const char* reason;
    };
    // The reason names the last cabinet found, not the one tested: with set.3.cab gone, the walk
    // from set.1.cab gets as far as set.2.cab and fails there.
    const Row rows[] = {
        {"set.2.cab", "set.1.cab", "\"set.1.cab\" goes on in the next cabinet \"SET.2.CAB\""},
        {"set.3.cab", "set.1.cab", "\"set.2.cab\" goes on in the next cabinet \"SET.3.CAB\""},
        {"set.1.cab", "set.3.cab", "\"set.2.cab\" goes on in the previous cabinet \"SET.1.CAB\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        ScratchDir dir;
        layOut(dir, row.missing);
        const Verdict verdict = testFile(dir.path(row.tested));
        EXPECT_EQ(verdict.code, arc::kReadError);
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos) << verdict.reason;
        EXPECT_NE(verdict.reason.find("which is not beside it"), std::string::npos);
        EXPECT_FALSE(structureSoundFile(dir.path(row.tested)));
    }
}

TEST(CabMadeSet, APartOfAnotherSetOrPlaceIsRefused) {
    struct Row {
        const char* name;
        size_t field; // in the second cabinet's header
        uint16_t value;
        const char* reason;
    };
    // Offsets 32 and 34 hold the set's number and the cabinet's place in it. The place is stored
    // from 0 and reported from 1, so 5 reads as number 6 and the sound second part stores 1.
    const Row rows[] = {
        {"another set", 32, 999, "is number 2 of set 999, not number 2 of set 1511"},
        {"another place", 34, 5, "is number 6 of set 1511, not number 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchDir dir;
        layOut(dir);
        Bytes two = madeSet()[1].second;
        put16(two, row.field, row.value);
        dir.write("set.2.cab", two);
        const Verdict verdict = testFile(dir.path("set.1.cab"));
        EXPECT_EQ(verdict.code, arc::kBrokenHeader);
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos) << verdict.reason;
    }
}

// A damaged block in the third part fails the first, whose folder runs through it: mode 2
// decodes nothing and passes.
TEST(CabMadeSet, DamageInAnotherPartFailsTheFolder) {
    ScratchDir dir;
    layOut(dir);
    Bytes three = madeSet()[2].second;
    // The reason counts blocks through the whole folder, so the first block of the third cabinet
    // is data block 3.
    three[dataBlocks(three).front().dataAt + 10] ^= 0x20;
    dir.write("set.3.cab", three);
    const Verdict verdict = testFile(dir.path("set.1.cab"));
    EXPECT_EQ(verdict.code, arc::kMemberCrc);
    EXPECT_NE(verdict.reason.find("folder 0, data block 3 (at"), std::string::npos)
        << verdict.reason;
    EXPECT_NE(verdict.reason.find("in \"set.3.cab\""), std::string::npos) << verdict.reason;
    EXPECT_TRUE(structureSoundFile(dir.path("set.1.cab")));
}

// A block that decodes to no bytes must go on in the next cabinet.
TEST(CabMadeSet, ABlockEndingInACabinetWithoutANextOneFails) {
    MadeCabinet alone;
    // The first block alone holds all 100 bytes of a.txt, so the file table is in order and the
    // fault is the second block's: 50 bytes that state 0 decoded, with no next cabinet named to
    // finish them.
    alone.folders = {{0, {{madeData(100, 1), 100}, {madeData(50, 2), 0}}}};
    alone.files = {{"a.txt", 100, 0, 0}};
    const Verdict verdict = testVerdict(build(alone));
    EXPECT_EQ(verdict.code, arc::kBrokenHeader);
    EXPECT_NE(verdict.reason.find("data block 2 (at"), std::string::npos) << verdict.reason;
    EXPECT_NE(verdict.reason.find("decodes to no bytes"), std::string::npos) << verdict.reason;
}

MadeCabinet mixed() {
    MadeCabinet c;
    // 0x1503 is LZX with a window of 2^21 bytes (0x15), 0x0F03 with one of 2^15 (0x0F). As a block
    // decodes to at most 32768 bytes, 100001 bytes need at least four blocks and 50000 at least
    // two.
    c.folders = {{0, storedBlocks(madeData(50000, 1))},
                 {0x1503, lzxBlocks(madeData(100001, 2))},
                 {0x0F03, lzxBlocks(madeData(20, 3))},
                 {0, storedBlocks(madeData(7, 4))}};
    c.files = {{"stored.txt", 50000, 0, 0},
               {"lzx-21.txt", 100001, 0, 1},
               {"lzx-15.txt", 20, 0, 2},
               {"small.txt", 7, 0, 3}};
    return c;
}

TEST(CabMade, FoldersOfEveryMethodAndReservesPass) {
    MadeCabinet withReserves = mixed();
    // The three sizes differ, and 3 and 5 are odd, so the entries behind them start at uneven
    // offsets; a size left out or taken for another would shift the reads that follow.
    withReserves.reserve = true;
    withReserves.headerReserve = 20;
    withReserves.folderReserve = 3;
    withReserves.dataReserve = 5;
    MadeCabinet withoutChecksums = mixed();
    withoutChecksums.checksums = false;
    for (const MadeCabinet& cabinet : {mixed(), withReserves, withoutChecksums}) {
        const Bytes bytes = build(cabinet);
        const Verdict verdict = testVerdict(bytes);
        EXPECT_EQ(verdict.code, 0) << verdict.reason;
        EXPECT_EQ(verdict.report, "ok stored.txt\nok lzx-21.txt\nok lzx-15.txt\nok small.txt\n");
        EXPECT_TRUE(structureSound(bytes));
        auto src = arc::memorySource(bytes.data(), bytes.size());
        arc::test::expectSameOnAnyThreads(cab::kCabFormat, *src);
    }
}

// An LZX folder fails where its checksum or its stream says so: the stream, libmspack's to
// decode, is checked by us first.
TEST(CabMade, DamagedLzxFails) {
    const auto lzx = [](Bytes& b) { return dataBlocks(b, 1); };
    struct Row {
        const char* name;
        std::function<void(Bytes&)> edit;
        uint16_t expected;
        const char* reason;
    };
    const Row rows[] = {
        {"flipped data byte", [&](Bytes& b) { b[lzx(b)[1].dataAt + 100] ^= 0x01; }, arc::kMemberCrc,
         "member \"lzx-21.txt\": folder 1, data block 2 (at"},
        {"block type 0, checksum put right",
         [&](Bytes& b) {
             const DataBlock first = lzx(b)[0];
             // LZX is read in 16-bit little-endian words from the high bit down, so the stream's
             // first bits are in byte 1: bit 7 is the E8 bit, bits 6 to 4 the type. 0x8F clears
             // those three alone: 0x30, type 3, becomes 0x00.
             b[first.dataAt + 1] &= 0x8F; // the type's bits, behind the E8 bit, are 000
             fixChecksum(b, first);
         },
         arc::kBrokenData, "folder 1: its LZX data breaks in data block"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes bytes = build(mixed());
        row.edit(bytes);
        const Verdict verdict = testVerdict(bytes);
        EXPECT_EQ(verdict.code, row.expected) << std::hex << verdict.code << " " << verdict.reason;
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos) << verdict.reason;
        // rfind from position 0 matches only at the start of the report, so folder 0 must come
        // first and be ok although folder 1 fails.
        EXPECT_EQ(verdict.report.rfind("ok stored.txt\n", 0), 0u) << "the folder before it passed";
    }
}

TEST(CabMade, DamagedMadeCabinetsNeverCrashOrHang) {
    ScratchDir dir;
    dir.write("mixed.cab", build(mixed()));
    // The cabinet holds stored and LZX folders, so damage can reach the data of both methods as
    // well as the tables.
    arc::test::runDamageLoop(cab::kCabFormat, {dir.path("mixed.cab")}, 200);
}

} // namespace
