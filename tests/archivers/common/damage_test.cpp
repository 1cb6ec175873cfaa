/*
 * Checks the damage helpers themselves: how many bytes damaged() changes, that a seed repeats its
 * damage, and where isResultCode draws its limits.
 */
#include "tests/archivers/common/damage.h"

#include <gtest/gtest.h>

namespace {

TEST(Damage, ChangesAboutOnePercentReproducibly) {
    const std::vector<uint8_t> original(10000, 0x55);
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // Two generators with one seed: each call draws from its own, so equal copies show that
        // the damage depends on the seed alone.
        std::mt19937 a(seed), b(seed);
        const auto first = arc::test::damaged(original, a);
        EXPECT_EQ(first, arc::test::damaged(original, b));
        size_t changed = 0;
        for (size_t i = 0; i < original.size(); ++i)
            changed += first[i] != original[i];
        // 100 positions get a random value; repeats and values equal to the original are rare.
        EXPECT_GE(changed, 90u);
        // 10000 bytes at the default 0.01 give exactly 100 draws, so more can never differ.
        EXPECT_LE(changed, 100u);
    }
}

TEST(Damage, TinyInputStillChangesOneByteAtMost) {
    std::mt19937 rng(7);
    const std::vector<uint8_t> one{1, 2, 3};
    const auto copy = arc::test::damaged(one, rng);
    size_t changed = 0;
    for (size_t i = 0; i < one.size(); ++i)
        changed += copy[i] != one[i];
    // 3 bytes round to 0 changes, which is raised to 1. None may differ if the value drawn is the
    // old one.
    EXPECT_LE(changed, 1u);
    EXPECT_TRUE(arc::test::damaged({}, rng).empty());
}

TEST(Damage, OnlyCountsAndLibraryErrorsAreResultCodes) {
    // Each limit is tried on both sides. 0xFFFF is -1 as int16_t: negative, but above the library
    // errors.
    const std::pair<uint16_t, bool> rows[] = {{0, true},       {1, true},      {32767, true},
                                              {0x8004, false}, {0x8005, true}, {0x802B, true},
                                              {0x802C, false}, {0xFFFF, false}};
    for (auto [bits, valid] : rows) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(arc::test::isResultCode(static_cast<int16_t>(bits)), valid);
    }
}

} // namespace
