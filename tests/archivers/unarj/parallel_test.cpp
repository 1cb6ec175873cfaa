// Members tested on several threads: every fixture gives the code and report it gives on one.
#include "archivers/unarj/arj_format.h"
#include "tests/archivers/common/damage.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(ArjParallel, EveryFixtureGivesItsSerialAnswerOnAnyThreads) {
    EXPECT_GT(arc::test::expectFilesSameOnAnyThreads(
                  arj::kArjFormat, (sourceDir() + "/tests/archivers/unarj/fixtures").toStdString()),
              10u);
}

} // namespace
