/*
 * Limits the memory that threads hold together by making a reservation block until it fits. Each
 * grant raises a shared total and a per-thread total; ending the lease lowers both and wakes the
 * waiters. A lease must therefore end on the thread that reserved it.
 */
#include "archivers/common/memory_account.h"

#include <algorithm>
#include <sys/resource.h>
#include <utility>

namespace arc {

namespace {

// What this thread holds, of any account.
thread_local uint64_t heldHere = 0;

uint64_t processLimit() {
    rlimit data{};
    if (::getrlimit(RLIMIT_DATA, &data) != 0 || data.rlim_cur == RLIM_INFINITY) return 0;
    return uint64_t(data.rlim_cur) / 2;
}

} // namespace

MemoryAccount::Lease::Lease(Lease&& other) noexcept
    : account_(std::exchange(other.account_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryAccount::Lease& MemoryAccount::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        account_ = std::exchange(other.account_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void MemoryAccount::Lease::release() {
    if (account_) account_->giveBack(bytes_);
    account_ = nullptr;
    bytes_ = 0;
}

MemoryAccount::Lease MemoryAccount::reserve(uint64_t bytes) {
    std::unique_lock lock(mutex_);
    if (heldHere == 0) {
        // With a limit of 100 and 60 held, a request for 50 waits until at most 50 is held; one
        // for 150 waits until nothing is held.
        freed_.wait(lock, [&] { return limit_ == 0 || held_ == 0 || held_ + bytes <= limit_; });
    }
    held_ += bytes;
    heldHere += bytes;
    peak_ = std::max(peak_, held_);
    return Lease(this, bytes);
}

void MemoryAccount::giveBack(uint64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
        heldHere -= bytes;
    }
    // Waiters may need different amounts, so all of them recheck.
    freed_.notify_all();
}

void MemoryAccount::setLimit(uint64_t limit) {
    {
        std::lock_guard lock(mutex_);
        limit_ = limit;
    }
    freed_.notify_all();
}

uint64_t MemoryAccount::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

uint64_t MemoryAccount::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

uint64_t MemoryAccount::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

void MemoryAccount::resetPeak() {
    std::lock_guard lock(mutex_);
    peak_ = held_;
}

MemoryAccount& memoryAccount() {
    // The process's limit is read once, on the first call; later changes go through setLimit().
    static MemoryAccount account(processLimit());
    return account;
}

} // namespace arc
