// Members tested on several threads: every fixture and every real archive of the corpus gives
// the code and report it gives on one.
#include "tests/archivers/unlha/lzh_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(LzhParallel, EveryFixtureGivesItsSerialAnswerOnAnyThreads) {
    EXPECT_GT(
        arc::test::expectFilesSameOnAnyThreads(
            unlha::kLzhFormat, (sourceDir() + "/tests/archivers/unlha/fixtures").toStdString()),
        40u);
}

TEST(LzhParallel, EveryRealArchiveGivesItsSerialAnswerOnAnyThreads) {
    const std::string corpus = (corpusDir() + "/lzh-real").toStdString();
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << corpus << " is absent";
    EXPECT_GT(arc::test::expectFilesSameOnAnyThreads(unlha::kLzhFormat, corpus), 100u);
}

} // namespace
