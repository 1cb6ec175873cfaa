// A cabinet's folders tested on several threads give the result and report of testing them one
// after another, on every fixture and on damaged copies.
#include "archivers/cab/cab_format.h"
#include "tests/archivers/cab/cab_bytes.h"
#include "tests/archivers/common/damage.h"

#include <gtest/gtest.h>

namespace {

std::string fixtures() {
    return std::string(TESSARINE_SOURCE_DIR) + "/tests/archivers/cab/fixtures";
}

TEST(CabParallel, EveryFixtureGivesWhatOneThreadGives) {
    // The two cabinets, and the script and README beside them, which are none.
    EXPECT_EQ(arc::test::expectFilesSameOnAnyThreads(cab::kCabFormat, fixtures()), 4u);
}

TEST(CabParallel, LibmspacksCabinetsGiveWhatOneThreadGives) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    EXPECT_GT(arc::test::expectFilesSameOnAnyThreads(cab::kCabFormat, cabtest::libmspackCorpus()),
              30u);
}

TEST(CabParallel, DamagedCabinetsNeverCrashOrHang) {
    arc::test::runDamageLoop(
        cab::kCabFormat, {cabtest::fixturePath("stored.cab"), cabtest::fixturePath("mszip.cab")},
        300);
}

TEST(CabParallel, DamagedLibmspackCabinetsNeverCrashOrHang) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    std::vector<std::string> files;
    for (const char* name : {"mszip_lzx_qtm.cab", "normal_2files_2folders.cab", "reserve_HFD.cab"})
        files.push_back(cabtest::fixturePath(std::string("libmspack/") + name));
    arc::test::runDamageLoop(cab::kCabFormat, files, 300);
}

} // namespace
