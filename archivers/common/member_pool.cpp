#include "archivers/common/member_pool.h"

#include <system_error>

namespace arc {

namespace {

// Members added and not yet put back in order, per thread: enough that no thread waits for the
// walk, few enough that a walk over millions of members holds little.
constexpr size_t kMembersPerThread = 16;

// The member this thread is testing for a pool: it is abandoned once a member in front of it
// failed.
struct Testing {
    const std::atomic<uint64_t>* firstFailed = nullptr;
    uint64_t seq = 0;
};

thread_local Testing testing;

} // namespace

bool memberAbandoned() {
    return testing.firstFailed != nullptr &&
           testing.firstFailed->load(std::memory_order_relaxed) < testing.seq;
}

MemberPool::MemberPool(const ThreadBudget& budget) : budget_(budget), reporting_(reportWanted()) {}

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
        std::unique_lock lock(mutex_);
        for (;;) {
            collect();
            if (failed_ || members_.empty()) break;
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
    return walked;
}

Outcome MemberPool::add(std::string rawName, CodePage codePage, Test test) {
    if (!threaded_ && budget_.threads() <= 1) {
        // Exactly the serial test, on this thread.
        beginMember(rawName, codePage);
        const Outcome outcome = test(0);
        if (outcome == Outcome::Ok) memberPassed();
        return outcome;
    }
    std::unique_lock lock(mutex_);
    startThreads();
    if (!threaded_) {
        // Not one thread could be had: the members are tested here.
        lock.unlock();
        beginMember(rawName, codePage);
        const Outcome outcome = test(0);
        if (outcome == Outcome::Ok) memberPassed();
        return outcome;
    }
    for (;;) {
        collect();
        if (firstFailed_.load(std::memory_order_relaxed) != UINT64_MAX) return failedOutcome_;
        if (members_.size() < kMembersPerThread * budget_.threads()) break;
        done_.wait(lock);
    }
    Member& member = members_.emplace_back();
    member.seq = ++added_;
    member.name = std::move(rawName);
    member.codePage = codePage;
    member.test = std::move(test);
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
        Member& member = members_[size_t(nextToTest_ - collected_)];
        ++nextToTest_;
        if (member.seq > firstFailed_.load(std::memory_order_relaxed)) {
            // Behind a failure: nothing it could find would count.
            member.abandoned = true;
            member.state = Member::State::Done;
            continue;
        }
        member.state = Member::State::Running;
        lock.unlock();
        testOn(member, lane);
        lock.lock();
        member.state = Member::State::Done;
        if (member.failed() && member.seq < firstFailed_.load(std::memory_order_relaxed)) {
            firstFailed_.store(member.seq, std::memory_order_relaxed);
            failedOutcome_ = member.thrown ? Outcome::OutOfMemory : member.outcome;
        }
        done_.notify_all();
    }
    laneBusy_[lane] = false;
    done_.notify_all();
}

void MemberPool::testOn(Member& member, unsigned lane) {
    testing = Testing{&firstFailed_, member.seq};
    member.record.start(reporting_);
    try {
        beginMember(member.name, member.codePage);
        member.outcome = member.test(lane);
        if (member.outcome == Outcome::Ok) memberPassed();
    } catch (...) {
        member.thrown = std::current_exception();
    }
    member.record.stop();
    member.test = nullptr;
    testing = Testing{};
}

void MemberPool::collect() {
    while (!failed_ && !members_.empty() && members_.front().state == Member::State::Done) {
        Member& front = members_.front();
        // A member is abandoned only behind a failure, which is collected first and ends this.
        if (front.failed())
            failed_ = std::make_unique<Member>(std::move(front));
        else
            front.record.addListing();
        members_.pop_front();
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
