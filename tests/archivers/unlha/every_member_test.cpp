// Every member's fate: an archive with damaged members is tested past the first one wherever its
// headers let the walk go on, each member is listed, and the result code and the report's last
// line stay those of the first failure, on one thread and on eight.
#include "lzh_support.h"
#include "tests/support/stored_lzh.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using lzhtest::Bytes;

// Four members, a.txt to d.txt.
Bytes archive(const std::vector<int>& damagedData, int brokenHeader = -1) {
    return stored_lzh::archive(4, damagedData, brokenHeader);
}

arc::test::TestedLines test(const Bytes& bytes, bool everyMember, unsigned threads) {
    return arc::test::testLines(unlha::kLzhFormat, bytes, threads, everyMember);
}

struct Case {
    const char* name;
    std::vector<int> damagedData;
    int brokenHeader;
    std::vector<std::string> fates; // the lines before the last
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const char kCrc[] = "CRC-16 of the data is 0x";

class EveryMember : public ::testing::TestWithParam<Case> {};

TEST_P(EveryMember, ListsEachMemberAndKeepsTheFirstFailure) {
    const Case& c = GetParam();
    const Bytes bytes = archive(c.damagedData, c.brokenHeader);
    const arc::test::TestedLines first = test(bytes, false, 1);
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const arc::test::TestedLines every = test(bytes, true, threads);
        EXPECT_EQ(every.code, first.code);
        ASSERT_FALSE(every.lines.empty());
        EXPECT_EQ(every.lines.back(), first.lines.back()) << "the first failure's line";
        const std::vector<std::string> fates(every.lines.begin(), every.lines.end() - 1);
        ASSERT_EQ(fates.size(), c.fates.size());
        for (size_t i = 0; i < fates.size(); ++i)
            EXPECT_EQ(fates[i].rfind(c.fates[i], 0), 0u) << fates[i];
    }
}

const Case kCases[] = {
    {"OneDamaged",
     {1},
     -1,
     {"ok a.txt", std::string("damaged b.txt: ") + kCrc, "ok c.txt", "ok d.txt"}},
    {"TwoDamaged",
     {1, 3},
     -1,
     {"ok a.txt", std::string("damaged b.txt: ") + kCrc, "ok c.txt",
      std::string("damaged d.txt: ") + kCrc}},
    {"AllDamaged",
     {0, 1, 2, 3},
     -1,
     {std::string("damaged a.txt: ") + kCrc, std::string("damaged b.txt: ") + kCrc,
      std::string("damaged c.txt: ") + kCrc, std::string("damaged d.txt: ") + kCrc}},
    {"ADamagedHeaderInTheMiddleEndsTheWalk",
     {},
     2,
     {"ok a.txt", "ok b.txt", "not reached: header at 74: checksum is 0x"}},
    {"ADamagedMemberInFrontOfADamagedHeaderDecides",
     {0},
     2,
     {std::string("damaged a.txt: ") + kCrc, "ok b.txt",
      "not reached: header at 74: checksum is 0x"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EveryMember, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Without every member asked for, the test stops at the first failure and lists nothing behind
// it, as it always did.
TEST(EveryMember, NotAskedForTheTestStopsAtTheFirstFailure) {
    const arc::test::TestedLines first = test(archive({1, 3}), false, 1);
    ASSERT_EQ(first.lines.size(), 2u);
    EXPECT_EQ(first.lines[0], "ok a.txt");
    EXPECT_EQ(first.lines[1].rfind("0x800C: member \"b.txt\": " + std::string(kCrc), 0), 0u)
        << first.lines[1];
}

// The facts of each member come with its record: method and sizes.
TEST(EveryMember, RecordsGiveMethodAndSizes) {
    const Bytes bytes = archive({});
    auto src = arc::memorySource(bytes.data(), bytes.size());
    arc::ReportScope report(true);
    const arc::TestResult result =
        arc::testArchive(unlha::kLzhFormat, *src, arc::Command{{}, "memory"});
    EXPECT_EQ(result.outcome, arc::Outcome::Ok);
    const std::string text = report.text(result.outcome);
    EXPECT_EQ(text.substr(0, text.find('\n')), "ok name=a.txt method=-lh0- packed=8 size=8");
}

} // namespace
