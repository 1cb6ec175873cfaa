#include "archivers/common/match_copy.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every distance a short pattern or a block copy takes, with lengths around the 16-byte steps:
// the match is what a byte-by-byte copy gives, and nothing past the slack is touched.
TEST(MatchCopy, EqualsTheByteByByteCopy) {
    constexpr size_t kHistory = 64, kMaxLength = 300;
    for (size_t distance = 1; distance <= 40; ++distance) {
        for (size_t length : {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 100, 256, 300}) {
            SCOPED_TRACE(testing::Message() << "distance " << distance << ", length " << length);
            std::vector<uint8_t> want(kHistory + kMaxLength + arc::kMatchCopySlack + 8, 0xEE);
            for (size_t i = 0; i < kHistory; ++i)
                want[i] = static_cast<uint8_t>(i * 7 + 1);
            std::vector<uint8_t> got = want;
            for (size_t i = 0; i < length; ++i)
                want[kHistory + i] = want[kHistory + i - distance];

            arc::copyMatch(got.data() + kHistory, distance, length);
            const size_t end = kHistory + length;
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + end, want.begin()));
            EXPECT_TRUE(std::all_of(got.begin() + end + arc::kMatchCopySlack, got.end(),
                                    [](uint8_t b) { return b == 0xEE; }));
        }
    }
}

} // namespace
