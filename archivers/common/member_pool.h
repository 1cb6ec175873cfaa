#pragma once
// The members of one archive tested on several threads with exactly the result of testing them
// one after another: the walk over the headers stays on the calling thread and hands each member
// to the pool in archive order; the pool tests it on a thread of its own and puts the results
// back in order. The first member that fails in archive order decides the outcome and the
// report, as it would have in a serial test; members behind it are no longer started, and those
// already running stop at their next read (memberAbandoned()). For a report of every member
// (everyMemberWanted()) a failure stops nothing: each member is tested and listed in order, and
// the first that failed still decides the outcome.

#include "archivers/common/hand_off_cost.h"
#include "archivers/common/outcome.h"
#include "archivers/common/report.h"
#include "archivers/common/tapped_sink.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace arc {

// How many threads one test may use. It may change while a test runs (the worker process gives
// an archive more threads when others finish); a test takes the new count at its next member.
class ThreadBudget {
  public:
    static constexpr unsigned kMaxThreads = 64;
    explicit ThreadBudget(unsigned threads = 1) : threads_(clamp(threads)) {}
    unsigned threads() const { return threads_.load(std::memory_order_relaxed); }
    void set(unsigned threads) { threads_.store(clamp(threads), std::memory_order_relaxed); }

  private:
    static unsigned clamp(unsigned threads) { return std::clamp(threads, 1u, kMaxThreads); }
    std::atomic<unsigned> threads_;
};

// Whether the member this thread tests no longer counts, because a member in front of it
// failed. The sources' readers stop there, so a long member ends soon after.
bool memberAbandoned();

// How many threads the member this thread tests may keep at work now, its own among them, when it
// has work for `wanted` of them (the answer lies between 1 and `wanted`): its share of the test's
// budget beside the other members being tested, and no more than they leave free. The answer
// counts as the member's until it asks again or ends, so a decoder that splits a member into
// pieces (bzip2 blocks) asks before each piece it hands out and keeps no more at work than it was
// last answered: threads others give back come to it at its next piece, and it gives its own back
// there when others want them. 1 outside a pool.
unsigned memberThreads(unsigned wanted = ThreadBudget::kMaxThreads);

// The most threads the member this thread tests could be given: its test's budget now (1 outside
// a pool). A decoder that can take up more threads while it runs chooses its parallel form by it.
unsigned memberBudget();

// Whether the member this thread tests may be given more than one thread while it runs, so that a
// decoder that can split it (bzip2 blocks, xz blocks) should: its budget is above one, or it is
// tested in a member pool, whose budget may grow from one too (a library in a worker is given more
// threads as other archives of the run end). A fuzzing build keeps a budget of one on the serial
// decoders, which the threads are compared with.
bool memberMayGrow();

// What each thread of a pool keeps for the members it tests (its decoder, its reader of the
// archive), made on that thread when it tests its first member. A lane is used by one thread at
// a time. It must outlive the pool whose tests use it: declare it before the pool.
template <class Lane> class Lanes {
  public:
    explicit Lanes(std::function<std::unique_ptr<Lane>()> make) : make_(std::move(make)) {}
    Lane& operator[](unsigned lane) {
        std::unique_ptr<Lane>& made = lanes_[lane];
        if (!made) made = make_();
        return *made;
    }

  private:
    std::function<std::unique_ptr<Lane>()> make_;
    std::array<std::unique_ptr<Lane>, ThreadBudget::kMaxThreads> lanes_;
};

class MemberPool {
  public:
    // A member's test on lane `lane` (below ThreadBudget::kMaxThreads); it calls fail() as a
    // serial test does, and returns Ok when the member passed.
    using Test = std::function<Outcome(unsigned lane)>;

    explicit MemberPool(const ThreadBudget& budget);
    // Stops the threads; what they were testing is abandoned.
    ~MemberPool();
    MemberPool(const MemberPool&) = delete;
    MemberPool& operator=(const MemberPool&) = delete;

    // Runs the walk, which calls add() for each member to test in order and returns the walk's
    // own outcome, then waits for the members. The result is the outcome of the first member
    // that failed, with its report (its exception is thrown again here), or the walk's outcome
    // when every member added passed, as a serial test gives.
    Outcome test(const std::function<Outcome()>& walk);

    // Tests the member named `rawName`, of `packedSize` bytes, after those added before it. With
    // a budget of one thread it is tested here and now; otherwise on a thread of the pool, small
    // members in runs of several, so that each costs the pool little. A small member whose test
    // costs less than handing it out (the small members tested so far were that cheap) is tested
    // here and now too while nothing is out, so that an archive of tiny members is never slower
    // on many threads than on one. Ok, or once a member is known to have failed, that member's
    // outcome: the walk stops, nothing behind it counts (in a report of every member, Ok: the walk
    // goes on).
    Outcome add(std::string rawName, CodePage codePage, uint64_t packedSize, Test test,
                MemberFacts facts = {});
    // A member not tested (encrypted, or a method the library does not decode), listed in its
    // place in a report of every member; nothing otherwise.
    Outcome skip(std::string rawName, CodePage codePage, MemberFacts facts, Reason reason,
                 std::vector<std::string> params = {});

    // memberThreads() of the member this thread tests.
    unsigned threadsFor(unsigned wanted);
    unsigned budget() const { return budget_.threads(); }
    static constexpr unsigned kHereSlot = ThreadBudget::kMaxThreads;

  private:
    struct Member {
        std::string name;
        CodePage codePage;
        Test test;
        MemberFacts facts;
    };
    // Consecutive members tested in order by one thread, up to the first that fails.
    struct Batch {
        uint64_t seq = 0;
        std::vector<Member> members;
        uint64_t bytes = 0;
        enum class State { Waiting, Running, Done } state = State::Waiting;
        bool abandoned = false; // not tested: it lay behind a failure
        Outcome outcome = Outcome::Ok;
        std::exception_ptr thrown;
        MemberRecord record;
        double memberNanoseconds = -1; // what a member took, for a run of small ones
        bool failed() const { return outcome != Outcome::Ok || thrown; }
    };

    // What a member being tested asked of the budget, in its slot (a lane, or kHereSlot on the
    // walking thread): its batch's place in order, the threads it has work for and those it was
    // given.
    struct Claim {
        bool active = false;
        uint64_t seq = 0;
        unsigned wanted = 1;
        unsigned taken = 1;
    };
    class ClaimScope;

    // A member tested here and now on the walking thread, as the serial test does; in a report of
    // every member, one that fails is listed and the walk goes on.
    Outcome testHere(std::string_view rawName, CodePage codePage, MemberFacts facts,
                     const Test& test);
    // Hands the open batch to the threads: Ok, or the outcome of a member known to have failed.
    Outcome submit();
    void run(unsigned lane);
    void testOn(Batch& batch, unsigned lane);
    void startThreads();
    // Takes the finished batches from the front, in order, into this thread's report. Called
    // with the lock held.
    void collect();
    void stopThreads();

    const ThreadBudget& budget_;
    const bool reporting_;
    const bool everyMember_; // a report of every member: a failure stops nothing
    TapCall* const tapCall_; // the test's, for the members tested on the pool's threads
    bool threaded_ = false;
    // What a small member's test took lately: those tested here, timed one in 16, and the runs
    // of them the threads tested. Until one is timed, small members are taken to be cheap.
    HandOffCost cost_;
    uint64_t testedHere_ = 0;
    Batch open_; // members added and not yet handed to the threads
    std::mutex mutex_;
    std::condition_variable work_; // a batch to test, or the pool stops
    std::condition_variable done_; // a batch was tested, or a thread left
    std::deque<Batch> batches_;    // handed out and not collected, in order
    uint64_t added_ = 0;           // batches handed out, the sequence number of the latest
    uint64_t collected_ = 0;       // batches taken from the front
    uint64_t nextToTest_ = 0;      // batches taken by a thread
    // The sequence number of the first batch known to have failed; those behind it are
    // abandoned.
    std::atomic<uint64_t> firstFailed_{UINT64_MAX};
    std::atomic<unsigned> unfinished_{0}; // batches handed out and not yet tested
    Outcome failedOutcome_ = Outcome::Ok;
    std::unique_ptr<Batch> failed_; // the first failure in order, once collected
    bool stopping_ = false;
    std::array<std::thread, ThreadBudget::kMaxThreads> threads_;
    std::array<bool, ThreadBudget::kMaxThreads> laneBusy_{};
    std::mutex claimsMutex_;
    std::array<Claim, kHereSlot + 1> claims_; // a lane's member, and the walking thread's
    std::atomic<unsigned> running_{0};        // lanes testing a batch
    std::atomic<bool> testingHere_{false};    // the walking thread tests a member
};

} // namespace arc
