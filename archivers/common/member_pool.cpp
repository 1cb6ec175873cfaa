#include "archivers/common/member_pool.h"

#include "archivers/common/fuzzing.h"

#include <chrono>
#include <system_error>

namespace arc {

namespace {

// Batches handed out and not yet put back in order, per thread: enough that no thread waits for
// the walk, few enough that a walk over millions of members holds little.
constexpr size_t kBatchesPerThread = 4;
// Members are handed out in runs of up to this many packed bytes or members: a member larger
// than that goes alone.
constexpr uint64_t kBatchBytes = kFuzzing ? 1 : uint64_t(1) << 20;
constexpr size_t kBatchMembers = kFuzzing ? 1 : 256;
// Handing a member to a thread and taking its result back costs the walk about a microsecond
// (bench/tiny); a member whose test costs less goes faster where it is. Members of this many
// packed bytes or more are handed out whatever the small ones cost: one may take long. A fuzzing
// build hands every member out, to try the threads.
constexpr double kHandOffNanoseconds = 2000;
constexpr uint64_t kSmallMember = kFuzzing ? 0 : 64 * 1024;

// The batch this thread is testing for a pool: it is abandoned once one in front of it failed.
struct Testing {
    const std::atomic<uint64_t>* firstFailed = nullptr;
    uint64_t seq = 0;
};

thread_local Testing testing;
// The pool whose member this thread tests, its slot there and its batch's place in order, and
// whether it asked for threads (it holds a claim in the slot).
struct Claiming {
    MemberPool* pool = nullptr;
    unsigned slot = 0;
    uint64_t seq = 0;
    bool asked = false;
};
thread_local Claiming claiming;

using Clock = std::chrono::steady_clock;

} // namespace

bool memberAbandoned() {
    return testing.firstFailed != nullptr &&
           testing.firstFailed->load(std::memory_order_relaxed) < testing.seq;
}

unsigned memberThreads(unsigned wanted) {
    return claiming.pool ? claiming.pool->threadsFor(wanted) : 1;
}

unsigned memberBudget() {
    return claiming.pool ? claiming.pool->budget() : 1;
}

bool memberMayGrow() {
    return memberBudget() > 1 || (claiming.pool != nullptr && !kFuzzing);
}

// A member being tested in a slot of the pool. What it asks of the budget counts while it runs;
// one that never asks (most do not) costs no lock, so that millions of tiny members cost little.
class MemberPool::ClaimScope {
  public:
    ClaimScope(MemberPool& pool, unsigned slot, uint64_t seq) : pool_(pool), saved_(claiming) {
        claiming = Claiming{&pool, slot, seq, false};
        if (slot == kHereSlot) pool.testingHere_.store(true, std::memory_order_relaxed);
    }
    ~ClaimScope() {
        if (claiming.asked) {
            std::lock_guard lock(pool_.claimsMutex_);
            pool_.claims_[claiming.slot] = Claim{};
        }
        if (claiming.slot == kHereSlot) pool_.testingHere_.store(false, std::memory_order_relaxed);
        claiming = saved_;
    }
    ClaimScope(const ClaimScope&) = delete;
    ClaimScope& operator=(const ClaimScope&) = delete;

  private:
    MemberPool& pool_;
    const Claiming saved_;
};

unsigned MemberPool::threadsFor(unsigned wanted) {
    const unsigned slot = claiming.slot;
    std::lock_guard lock(claimsMutex_);
    const unsigned budget = budget_.threads();
    Claim& mine = claims_[slot];
    if (!claiming.asked) {
        mine = Claim{true, claiming.seq, 1, 1};
        claiming.asked = true;
    }
    mine.wanted = std::clamp(wanted, 1u, budget);
    // The members at work: one on each lane testing a batch, and the walking thread's. Those
    // that never asked take a thread each.
    const unsigned lanesAtWork = running_.load(std::memory_order_relaxed);
    unsigned asked = 0, othersTook = 0;
    for (unsigned s = 0; s <= kHereSlot; ++s) {
        if (!claims_[s].active) continue;
        ++asked;
        if (s != slot) othersTook += claims_[s].taken;
    }
    const unsigned atWork =
        std::max(asked, lanesAtWork + (testingHere_.load(std::memory_order_relaxed) ? 1u : 0u));
    othersTook += atWork - asked;
    // Batches handed out that no lane has taken yet come first: each is a member that has not
    // even one thread. What is left goes to the members that have work for more, evenly up to
    // what each wants; what does not divide evenly, to those earliest in the archive.
    const unsigned unfinished = unfinished_.load(std::memory_order_relaxed);
    const unsigned idleLanes = budget > atWork ? budget - atWork : 0;
    const unsigned waiting =
        std::min(unfinished > lanesAtWork ? unfinished - lanesAtWork : 0, idleLanes);
    const unsigned spare = budget - std::min(budget, atWork + waiting);
    const auto extra = [&](const Claim& c) { return c.active ? c.wanted - 1 : 0u; };
    unsigned level = 0, given = 0;
    for (;;) {
        unsigned above = 0;
        for (const Claim& c : claims_)
            above += extra(c) > level ? 1 : 0;
        if (above == 0 || given + above > spare) break;
        given += above;
        ++level;
    }
    unsigned mineExtra = std::min(extra(mine), level);
    if (extra(mine) > level) {
        // One more where what is left reaches this member among those that want more.
        unsigned before = 0;
        for (unsigned s = 0; s <= kHereSlot; ++s) {
            const Claim& c = claims_[s];
            if (s != slot && extra(c) > level &&
                (c.seq < mine.seq || (c.seq == mine.seq && s < slot)))
                ++before;
        }
        if (before < spare - given) ++mineExtra;
    }
    const unsigned left = budget > othersTook ? budget - othersTook : 1;
    mine.taken = std::max(1u, std::min(1 + mineExtra, left));
    return mine.taken;
}

MemberPool::MemberPool(const ThreadBudget& budget)
    : budget_(budget), reporting_(reportWanted()), everyMember_(everyMemberWanted()),
      tapCall_(currentTapCall()), cost_(kHandOffNanoseconds, 0) {}

MemberPool::~MemberPool() {
    stopThreads();
}

Outcome MemberPool::test(const std::function<Outcome()>& walk) {
    Outcome walked = Outcome::Ok;
    std::exception_ptr walkThrew;
    try {
        walked = walk();
    } catch (...) {
        // The members in front of where the walk failed still decide first, as they would
        // have been tested before it.
        walkThrew = std::current_exception();
    }
    if (threaded_) {
        if (!open_.members.empty()) submit();
        std::unique_lock lock(mutex_);
        for (;;) {
            collect();
            if (failed_ || batches_.empty()) break;
            done_.wait(lock);
        }
    }
    stopThreads();
    if (failed_) {
        failed_->record.adopt();
        if (failed_->thrown) std::rethrow_exception(failed_->thrown);
        return failed_->outcome;
    }
    if (walkThrew) std::rethrow_exception(walkThrew);
    return everyMember_ ? walkEnded(walked) : walked;
}

Outcome MemberPool::add(std::string rawName, CodePage codePage, uint64_t packedSize, Test test,
                        MemberFacts facts) {
    if (!threaded_ && budget_.threads() > 1) {
        std::lock_guard lock(mutex_);
        startThreads();
    }
    // With one thread, or when not one more could be had, exactly the serial test.
    if (!threaded_) return testHere(rawName, codePage, std::move(facts), test);
    // With nothing handed out and not collected, no thread uses a lane, and a member tested
    // here comes in order.
    if (packedSize < kSmallMember && !cost_.worthHandingOut() && open_.members.empty() &&
        batches_.empty()) {
        // One member in 16 is timed (reading the clock costs about as much as testing an empty
        // member), the first never: it makes the lane's decoder and reader, no member's cost.
        const bool timed = (testedHere_++ & 15) == 1;
        const auto start = timed ? Clock::now() : Clock::time_point();
        const Outcome outcome = testHere(rawName, codePage, std::move(facts), test);
        if (timed)
            cost_.learn(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        return outcome;
    }
    if (packedSize >= kBatchBytes && !open_.members.empty()) {
        if (const Outcome submitted = submit(); submitted != Outcome::Ok) return submitted;
    }
    open_.members.push_back(
        Member{std::move(rawName), codePage, std::move(test), std::move(facts)});
    open_.bytes += packedSize;
    if (open_.bytes >= kBatchBytes || open_.members.size() >= kBatchMembers) return submit();
    return Outcome::Ok;
}

Outcome MemberPool::testHere(std::string_view rawName, CodePage codePage, MemberFacts facts,
                             const Test& test) {
    // Behind every batch handed out: nothing is out when a member is tested here.
    const ClaimScope claim(*this, kHereSlot, added_ + 1);
    beginMember(rawName, codePage, std::move(facts));
    const Outcome outcome = test(0);
    if (outcome == Outcome::Ok) {
        memberPassed();
    } else if (everyMember_) {
        memberDamaged(outcome);
        return Outcome::Ok;
    }
    return outcome;
}

Outcome MemberPool::skip(std::string rawName, CodePage codePage, MemberFacts facts, Reason reason,
                         std::vector<std::string> params) {
    if (!everyMember_) return Outcome::Ok;
    return add(
        std::move(rawName), codePage, 0,
        [reason, params = std::move(params)](unsigned) {
            memberSkipped(reason, params);
            return Outcome::Ok;
        },
        std::move(facts));
}

Outcome MemberPool::submit() {
    std::unique_lock lock(mutex_);
    startThreads(); // the budget may have grown
    for (;;) {
        collect();
        if (firstFailed_.load(std::memory_order_relaxed) != UINT64_MAX) {
            // Behind the failure: nothing of it counts.
            open_ = Batch();
            return failedOutcome_;
        }
        if (batches_.size() < kBatchesPerThread * budget_.threads()) break;
        done_.wait(lock);
    }
    open_.seq = ++added_;
    unfinished_.fetch_add(1, std::memory_order_relaxed);
    batches_.push_back(std::move(open_));
    open_ = Batch();
    lock.unlock();
    work_.notify_one();
    return Outcome::Ok;
}

void MemberPool::startThreads() {
    const unsigned want = budget_.threads();
    for (unsigned lane = 0; lane < want; ++lane) {
        if (laneBusy_[lane]) continue;
        // A lane left when the budget shrank; its thread has ended or is ending.
        if (threads_[lane].joinable()) threads_[lane].join();
        try {
            threads_[lane] = std::thread(&MemberPool::run, this, lane);
        } catch (const std::system_error&) {
            break; // no more threads now; those running go on
        }
        laneBusy_[lane] = true;
        threaded_ = true;
    }
}

void MemberPool::run(unsigned lane) {
    std::unique_lock lock(mutex_);
    while (!stopping_ && lane < budget_.threads()) {
        if (nextToTest_ == added_) {
            work_.wait(lock);
            continue;
        }
        Batch& batch = batches_[size_t(nextToTest_ - collected_)];
        ++nextToTest_;
        if (batch.seq > firstFailed_.load(std::memory_order_relaxed)) {
            // Behind a failure: nothing it could find would count.
            batch.abandoned = true;
            batch.state = Batch::State::Done;
            unfinished_.fetch_sub(1, std::memory_order_relaxed);
            continue;
        }
        batch.state = Batch::State::Running;
        running_.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        testOn(batch, lane);
        lock.lock();
        batch.state = Batch::State::Done;
        running_.fetch_sub(1, std::memory_order_relaxed);
        unfinished_.fetch_sub(1, std::memory_order_relaxed);
        if (batch.failed() && batch.seq < firstFailed_.load(std::memory_order_relaxed)) {
            firstFailed_.store(batch.seq, std::memory_order_relaxed);
            failedOutcome_ = batch.thrown ? Outcome::OutOfMemory : batch.outcome;
        }
        done_.notify_all();
    }
    laneBusy_[lane] = false;
    // A lane that leaves because the budget shrank may have been the one woken for a batch just
    // handed out: the wake-up goes on, so that a lane that stays takes the batch.
    if (!stopping_) work_.notify_one();
    done_.notify_all();
}

void MemberPool::testOn(Batch& batch, unsigned lane) {
    const auto start = Clock::now();
    testing = Testing{&firstFailed_, batch.seq};
    TapCallScope tapped(tapCall_);
    batch.record.start(reporting_, everyMember_);
    try {
        for (const Member& member : batch.members) {
            const ClaimScope claim(*this, lane, batch.seq);
            beginMember(member.name, member.codePage, member.facts);
            const Outcome outcome = member.test(lane);
            if (outcome == Outcome::Ok) {
                memberPassed();
            } else if (everyMember_) {
                memberDamaged(outcome);
            } else {
                batch.outcome = outcome;
                break;
            }
        }
    } catch (...) {
        batch.thrown = std::current_exception();
    }
    batch.record.stop();
    // A run of small members tells what one costs; a large member alone tells nothing of them.
    if (batch.bytes < kSmallMember * batch.members.size())
        batch.memberNanoseconds =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
            double(batch.members.size());
    batch.members = {};
    testing = Testing{};
}

void MemberPool::collect() {
    while (!failed_ && !batches_.empty() && batches_.front().state == Batch::State::Done) {
        Batch& front = batches_.front();
        // A batch is abandoned only behind a failure, which is collected first and ends this.
        if (front.failed()) {
            failed_ = std::make_unique<Batch>(std::move(front));
        } else {
            front.record.addListing();
            if (front.memberNanoseconds >= 0) cost_.learn(front.memberNanoseconds);
        }
        batches_.pop_front();
        ++collected_;
    }
}

void MemberPool::stopThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Whatever is still being tested no longer counts.
        firstFailed_.store(0, std::memory_order_relaxed);
    }
    work_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

} // namespace arc
