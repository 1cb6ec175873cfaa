// Which archive a run hands out next: list order, but an archive that would set the run's end,
// started in its turn, goes first.
#include "check/hand_out_order.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The entries in the order they are handed out, taking each one that next() names.
std::vector<int> handOutOrder(int workers, const std::vector<uint64_t>& sizes, int end) {
    HandOutOrder order(workers);
    for (size_t i = 0; i < sizes.size(); ++i)
        order.add(int(i), sizes[i]);
    std::vector<int> handed;
    while (const std::optional<int> entry = order.next(end)) {
        handed.push_back(*entry);
        order.remove(*entry);
    }
    return handed;
}

TEST(HandOutOrder, ListOrderButForAnArchiveThatWouldSetTheEnd) {
    constexpr uint64_t kB = 1000, kMB = 1000 * 1000;
    const struct {
        const char* name;
        int workers;
        std::vector<uint64_t> sizes;
        int end; // entries from here on are past the run's bound
        std::vector<int> handed;
    } rows[] = {
        {"equal sizes", 4, {kB, kB, kB, kB, kB}, 5, {0, 1, 2, 3, 4}},
        {"sizes unknown", 4, {0, 0, 0}, 3, {0, 1, 2}},
        {"one worker: list order", 1, {kB, kB, 40 * kMB}, 3, {0, 1, 2}},
        {"a large one last goes first", 4, {kB, kB, kB, kB, 40 * kMB}, 5, {4, 0, 1, 2, 3}},
        {"the largest of two large ones first", 4, {kB, 20 * kMB, kB, 40 * kMB}, 4, {3, 1, 0, 2}},
        // 2 x 5 MB falls short of the 12 MB before it; once one is handed out it reaches them.
        {"no further ahead than the workers times its size",
         2,
         {4 * kMB, 4 * kMB, 4 * kMB, 5 * kMB},
         4,
         {0, 3, 1, 2}},
        {"a little larger than its neighbours: a step ahead",
         2,
         {10 * kB, 10 * kB, 30 * kB},
         3,
         {2, 0, 1}},
        {"past the bound it waits", 4, {kB, kB, 40 * kMB}, 2, {0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(handOutOrder(row.workers, row.sizes, row.end), row.handed);
    }
}

// An archive left unchecked (a stop) no longer counts before the others.
TEST(HandOutOrder, ARemovedArchiveIsNoLongerWaiting) {
    HandOutOrder order(2);
    order.add(0, 100);
    order.add(1, 100);
    order.add(2, 150);
    EXPECT_EQ(order.next(3), 2) << "150 x 2 reaches the 200 before it";
    order.remove(2);
    EXPECT_EQ(order.waiting(), 2);
    EXPECT_EQ(order.next(3), 0);
    order.remove(0);
    order.remove(1);
    EXPECT_EQ(order.next(3), std::nullopt);
}

} // namespace
