#pragma once
// The account of the memory that the decoders of a process's members declare before they take it
// (an LZMA dictionary, a zstd window, bzip2's block buffers): members tested on several threads
// together hold no more than the account's limit, so a member whose memory does not fit beside
// the others waits for them instead of failing, and the outcome of a test does not depend on the
// number of threads. A member that needs more than the whole limit runs alone, as on one thread.
//
// Only what a member holds while it is tested is accounted; small state a thread keeps between
// members (buffers, libbz2's tables) stays outside, in the part of the process's memory the
// limit leaves. A thread that already holds memory is never made to wait (it could wait for
// itself): what it asks for more is granted at once.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace arc {

class MemoryAccount {
  public:
    // `limit` bytes in all; 0: no limit.
    explicit MemoryAccount(uint64_t limit = 0) : limit_(limit) {}
    MemoryAccount(const MemoryAccount&) = delete;
    MemoryAccount& operator=(const MemoryAccount&) = delete;

    // Memory held from the account until the lease ends.
    class Lease {
      public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease() { release(); }
        uint64_t bytes() const { return bytes_; }
        // Gives the memory back now.
        void release();

      private:
        friend class MemoryAccount;
        Lease(MemoryAccount* account, uint64_t bytes) : account_(account), bytes_(bytes) {}
        MemoryAccount* account_ = nullptr;
        uint64_t bytes_ = 0;
    };

    // Waits until `bytes` fit beside what the other threads hold (or until they hold nothing),
    // then holds them. A thread that holds memory already gets them at once.
    Lease reserve(uint64_t bytes);

    void setLimit(uint64_t limit);
    uint64_t limit() const;
    // What is held now, and the most held at once since the peak was last reset.
    uint64_t held() const;
    uint64_t peak() const;
    void resetPeak();

  private:
    void giveBack(uint64_t bytes);

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    uint64_t limit_;
    uint64_t held_ = 0;
    uint64_t peak_ = 0;
};

// The account of this process. Its limit is half the data limit (RLIMIT_DATA) the process runs
// under, as the worker sets it: the other half is for the code, the threads' stacks and what the
// decoders keep between members. No limit where the process has none.
MemoryAccount& memoryAccount();

} // namespace arc
