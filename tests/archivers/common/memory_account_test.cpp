// The memory account: threads whose leases do not fit together wait for each other instead of
// failing, never hold more than the limit between them, and one lease larger than the limit is
// granted to a thread alone.
#include "archivers/common/memory_account.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// Each thread takes a lease of its size, spins a little holding it, and gives it back; the
// account's peak shows what they held at once.
uint64_t peakOf(arc::MemoryAccount& account, const std::vector<uint64_t>& leases) {
    account.resetPeak();
    std::vector<std::thread> threads;
    for (uint64_t bytes : leases) {
        threads.emplace_back([&account, bytes] {
            const arc::MemoryAccount::Lease lease = account.reserve(bytes);
            for (int i = 0; i < 100; ++i)
                std::this_thread::yield();
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(account.held(), 0u);
    return account.peak();
}

TEST(MemoryAccount, LeasesThatDoNotFitWaitAndNeverExceedTheLimit) {
    const struct {
        const char* name;
        uint64_t limit;
        std::vector<uint64_t> leases;
        uint64_t peakAtMost;
    } rows[] = {
        {"two fit at once, not three", 100 * kMiB, std::vector<uint64_t>(16, 40 * kMiB), 80 * kMiB},
        {"each fills the limit: one at a time", 64 * kMiB, std::vector<uint64_t>(8, 64 * kMiB),
         64 * kMiB},
        {"one larger than the limit runs alone",
         64 * kMiB,
         {200 * kMiB, 10 * kMiB, 10 * kMiB},
         200 * kMiB},
        {"no limit", 0, std::vector<uint64_t>(8, 1024 * kMiB), 8 * 1024 * kMiB},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        arc::MemoryAccount account(row.limit);
        EXPECT_LE(peakOf(account, row.leases), row.peakAtMost);
    }
}

// A thread that holds memory is given more at once, past the limit: it would otherwise wait for
// itself.
TEST(MemoryAccount, AThreadThatHoldsMemoryIsNotMadeToWait) {
    arc::MemoryAccount account(10 * kMiB);
    arc::MemoryAccount::Lease first = account.reserve(8 * kMiB);
    const arc::MemoryAccount::Lease more = account.reserve(8 * kMiB);
    EXPECT_EQ(account.held(), 16 * kMiB);
    first.release();
    EXPECT_EQ(account.held(), 8 * kMiB);
}

// A thread waiting for memory goes on once the limit is raised.
TEST(MemoryAccount, ARaisedLimitLetsAWaitingThreadIn) {
    arc::MemoryAccount account(10 * kMiB);
    arc::MemoryAccount::Lease held = account.reserve(10 * kMiB);
    std::atomic<bool> in{false};
    std::thread waiter([&] {
        const arc::MemoryAccount::Lease lease = account.reserve(10 * kMiB);
        in = true;
    });
    account.setLimit(20 * kMiB);
    waiter.join();
    EXPECT_TRUE(in);
    EXPECT_EQ(account.peak(), 20 * kMiB);
}

} // namespace
