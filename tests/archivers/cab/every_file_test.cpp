// Every file's fate in a cabinet: each file is listed with its folder's method and its size, the
// test goes on past a damaged folder to the next, and a fault in a folder's stream damages the
// file it carries and every file behind it (the stream cannot be decoded past it); a part of the
// set missing fails the folders that need it. The result
// code and the report's last line stay those of the first failure, on one thread and on eight.
#include "archivers/cab/cab_format.h"
#include "archivers/common/format.h"
#include "archivers/common/report.h"
#include "archivers/common/result_codes.h"
#include "tests/archivers/cab/cab_builder.h"
#include "tests/archivers/common/damage.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace cabtest;

// Folder 0 stored in two blocks (32768 bytes and 27232), a.txt, b.txt and c.txt of 20000 bytes
// each, so that b.txt begins in the first block and ends in the second; folder 1 LZX with a
// window of 2^21 bytes, d.txt.
MadeCabinet cabinet() {
    MadeCabinet c;
    c.folders = {{0, storedBlocks(madeData(60000, 1))}, {0x1503, lzxBlocks(madeData(5000, 2))}};
    c.files = {{"a.txt", 20000, 0, 0},
               {"b.txt", 20000, 20000, 0},
               {"c.txt", 20000, 40000, 0},
               {"d.txt", 5000, 0, 1}};
    return c;
}

arc::test::TestedLines test(const Bytes& bytes, bool everyMember, unsigned threads) {
    return arc::test::testLines(cab::kCabFormat, bytes, threads, everyMember);
}

struct Case {
    const char* name;
    std::function<Bytes()> make;
    uint16_t code;
    std::vector<std::string> fates; // each line of the report of every member begins so
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const char kBlock2Checksum[] = "folder 0, data block 2 (at ";
const char kBlock2OverBound[] = "folder 0, data block 2 (at 32916 in \"the cabinet\"): 36864 bytes "
                                "decoded are over 32768";

const char kNextMissing[] = "\"the cabinet\" goes on in the next cabinet \"TWO.CAB\" of its set, "
                            "which is not beside it";

Bytes flipped(MadeCabinet c) {
    Bytes bytes = build(c);
    bytes[dataBlocks(bytes).at(1).dataAt + 10] ^= 0x20;
    return bytes;
}

const Case kCases[] = {
    {"Sound", [] { return build(cabinet()); }, 0, {"ok a.txt", "ok b.txt", "ok c.txt", "ok d.txt"}},
    {"ADamagedBlockDamagesTheFileItCarriesAndThoseBehindIt",
     [] { return flipped(cabinet()); },
     arc::kMemberCrc,
     {"ok a.txt", std::string("damaged b.txt: ") + kBlock2Checksum,
      std::string("damaged c.txt: ") + kBlock2Checksum, "ok d.txt",
      std::string("0x800C: member \"b.txt\": ") + kBlock2Checksum}},
    // The walk over the folder's block headers fails before anything is decoded: no file of the
    // folder can be had, and the fault belongs to none of them.
    {"ADamagedBlockHeaderDamagesEveryFileOfItsFolder",
     [] {
         Bytes bytes = build(cabinet());
         put16(bytes, dataBlocks(bytes).at(1).at + 6, 0x9000);
         return bytes;
     },
     arc::kBrokenHeader,
     {std::string("damaged a.txt: ") + kBlock2OverBound,
      std::string("damaged b.txt: ") + kBlock2OverBound,
      std::string("damaged c.txt: ") + kBlock2OverBound, "ok d.txt",
      std::string("0x8017: ") + kBlock2OverBound}},
    // Bytes of the stream that no file holds are checked all the same: a fault there fails the
    // cabinet, though every file is sound.
    {"AFaultBehindTheLastFileFailsTheCabinet",
     [] {
         MadeCabinet c = cabinet();
         c.files = {{"a.txt", 20000, 0, 0}, {"d.txt", 5000, 0, 1}};
         return flipped(c);
     },
     arc::kMemberCrc,
     {"ok a.txt", "ok d.txt", std::string("0x800C: ") + kBlock2Checksum}},
    // The last folder goes on in a next cabinet that is not there: it fails, and only it.
    {"AMissingPartDamagesTheFilesOfTheFolderThatNeedsIt",
     [] {
         MadeCabinet c;
         c.next = "TWO.CAB";
         c.folders = {{0, storedBlocks(madeData(100, 1))}, {0, storedBlocks(madeData(100, 2))}};
         c.files = {{"x.txt", 100, 0, 0}, {"y.txt", 150, 0, 0xFFFE}};
         return build(c);
     },
     arc::kReadError,
     {"ok x.txt", std::string("damaged y.txt: ") + kNextMissing,
      std::string("0x801A: ") + kNextMissing}},
};

class EveryFile : public ::testing::TestWithParam<Case> {};

TEST_P(EveryFile, ListsEachFileAndKeepsTheFirstFailure) {
    const Case& c = GetParam();
    const Bytes bytes = c.make();
    const arc::test::TestedLines first = test(bytes, false, 1);
    EXPECT_EQ(static_cast<uint16_t>(first.code), c.code);
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const arc::test::TestedLines every = test(bytes, true, threads);
        EXPECT_EQ(static_cast<uint16_t>(every.code), c.code);
        ASSERT_EQ(every.lines.size(), c.fates.size());
        for (size_t i = 0; i < every.lines.size(); ++i)
            EXPECT_EQ(every.lines[i].rfind(c.fates[i], 0), 0u) << every.lines[i];
        EXPECT_EQ(every.lines.back(), first.lines.back()) << "the first failure's line";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EveryFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The walk finds the next cabinet of the set for the last folder while the threads test the
// folders in front of it (with ThreadSanitizer, a test of that): the same report as on one thread.
TEST(EveryFile, APartOfTheSetFoundWhileFoldersInFrontOfItAreTested) {
    MadeCabinet one, two;
    one.next = "TWO.CAB";
    one.folders = {{0, storedBlocks(madeData(200000, 1))}, {0, storedBlocks(madeData(100, 2))}};
    one.files = {{"x.txt", 200000, 0, 0}, {"y.txt", 150, 0, 0xFFFE}};
    two.index = 1;
    two.prev = "ONE.CAB";
    two.folders = {{0, storedBlocks(madeData(50, 3))}};
    two.files = {{"y.txt", 150, 0, 0xFFFD}};
    ScratchDir dir;
    dir.write("one.cab", build(one));
    dir.write("two.cab", build(two));
    for (bool everyMember : {false, true}) {
        SCOPED_TRACE(everyMember ? "every member" : "to the first failure");
        for (unsigned threads : {1u, 8u}) {
            arc::Outcome why;
            auto src = arc::openFile(dir.path("one.cab").c_str(), why);
            ASSERT_TRUE(src);
            const arc::test::Tested tested =
                arc::test::testOnThreads(cab::kCabFormat, *src, threads, everyMember);
            EXPECT_EQ(tested.code, 0) << threads << " threads";
            EXPECT_EQ(arc::test::readable(tested.report), "ok x.txt\nok y.txt\n")
                << threads << " threads";
        }
    }
}

// A file's record gives its folder's method (the window's bits for LZX and Quantum) and its
// size; a cabinet keeps no packed size of a file.
TEST(EveryFile, RecordsGiveMethodAndSize) {
    const Bytes bytes = build(cabinet());
    auto src = arc::memorySource(bytes.data(), bytes.size());
    arc::ReportScope report(true);
    const arc::TestResult result =
        arc::testArchive(cab::kCabFormat, *src, arc::Command{{"-t"}, "cabinet"});
    EXPECT_EQ(result.outcome, arc::Outcome::Ok);
    EXPECT_EQ(report.text(result.outcome), "ok name=a.txt method=None size=20000\n"
                                           "ok name=b.txt method=None size=20000\n"
                                           "ok name=c.txt method=None size=20000\n"
                                           "ok name=d.txt method=LZX:21 size=5000\n");
}

} // namespace
