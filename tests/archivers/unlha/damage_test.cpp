// The skeleton's damage loop over fixtures of every level and of the commonest methods.
#include "tests/archivers/unlha/lzh_support.h"

#include <gtest/gtest.h>

namespace {

TEST(LzhDamage, DamagedArchivesNeverCrashHangOrGiveAStrayCode) {
    std::vector<std::string> fixtures;
    for (const char* name : {"lh0_l0.lzh", "lh1_l1.lzh", "lh5_l2.lzh", "lh7_l3.lzh", "lzs_l0.lzh",
                             "lz5_l0.lzh", "tree_l1.lzh", "unknown_method_l0.lzh"})
        fixtures.push_back(lzhtest::fixturePath(name));
    arc::test::runDamageLoop(unlha::kLzhFormat, fixtures, 40);
}

} // namespace
