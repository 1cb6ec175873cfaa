// The member pool over scripted walks: whatever order the threads finish in, the outcome and the
// report are those of testing the members one after another, and a failure stops the rest.
#include "archivers/common/member_pool.h"
#include "tests/archivers/common/damage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using arc::Outcome;

// Spins for about `units` steps of work, so that members finish out of order.
void work(unsigned units) {
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < units * 1000; ++i)
        sink = sink + i;
}

// A member of this many packed bytes is handed out alone; smaller ones go in runs.
constexpr uint64_t kLarge = uint64_t(2) << 20;

// Every third member large, the others small: runs and single members mixed.
uint64_t packedSize(unsigned i) {
    return i % 3 == 0 ? kLarge : 1000;
}

struct Script {
    unsigned members = 0;
    std::set<unsigned> failing; // these fail with MemberCrc
    unsigned throwing = UINT32_MAX;
    unsigned walkFailsAfter = UINT32_MAX; // the walk fails with BrokenHeader behind this many
};

struct Ran {
    Outcome outcome;
    std::string report;
    bool threw = false;
};

// The pool over the script with `threads` threads; with `uneven`, later members finish sooner.
Ran runScript(const Script& script, unsigned threads, bool uneven = true) {
    const arc::ThreadBudget budget(threads);
    arc::ReportScope report;
    Ran run{};
    try {
        arc::MemberPool pool(budget);
        run.outcome = pool.test([&] {
            for (unsigned i = 0; i < script.members; ++i) {
                if (i == script.walkFailsAfter)
                    return arc::fail(Outcome::BrokenHeader, arc::Reason::HeaderCut, {i});
                const Outcome added = pool.add(
                    "m" + std::to_string(i), arc::CodePage::ShiftJis, packedSize(i),
                    [&, i](unsigned) {
                        if (uneven) work(script.members - i);
                        if (i == script.throwing) throw std::bad_alloc();
                        if (script.failing.count(i))
                            return arc::fail(Outcome::MemberCrc, arc::Reason::DataBytesLeft, {i});
                        return Outcome::Ok;
                    });
                if (added != Outcome::Ok) return added;
            }
            return Outcome::Ok;
        });
    } catch (const std::bad_alloc&) {
        // As the exports do with it.
        run.outcome = arc::fail(Outcome::OutOfMemory, arc::Reason::OutOfMemory);
        run.threw = true;
    }
    run.report = arc::test::readable(report.text(run.outcome));
    return run;
}

struct Case {
    const char* name;
    Script script;
    Outcome outcome;
    unsigned passedInFront; // the "ok" lines of the report
};

// A case is shown by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class MemberPoolOrder : public ::testing::TestWithParam<Case> {};

TEST_P(MemberPoolOrder, GivesTheSerialOutcomeAndReportOnAnyThreads) {
    const Case& c = GetParam();
    const Ran serial = runScript(c.script, 1);
    EXPECT_EQ(serial.outcome, c.outcome);
    std::string listing;
    for (unsigned i = 0; i < c.passedInFront; ++i)
        listing += "ok m" + std::to_string(i) + "\n";
    EXPECT_EQ(serial.report.substr(0, listing.size()), listing);
    EXPECT_EQ(serial.report.find("ok m" + std::to_string(c.passedInFront) + "\n"),
              std::string::npos);
    for (unsigned threads : {2u, 3u, 8u}) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::to_string(threads) + " threads, round " + std::to_string(round));
            const Ran parallel = runScript(c.script, threads);
            EXPECT_EQ(parallel.outcome, serial.outcome);
            EXPECT_EQ(parallel.report, serial.report);
            EXPECT_EQ(parallel.threw, serial.threw);
        }
    }
}

const Case kCases[] = {
    {"AllPass", {40, {}, UINT32_MAX, UINT32_MAX}, Outcome::Ok, 40},
    {"TheFirstFailureInOrderThoughLaterOnesFinishFirst",
     {40, {7, 20, 39}, UINT32_MAX, UINT32_MAX},
     Outcome::MemberCrc,
     7},
    {"TheFirstMemberFails", {40, {0}, UINT32_MAX, UINT32_MAX}, Outcome::MemberCrc, 0},
    {"AWalkFailureBehindSoundMembers", {40, {}, UINT32_MAX, 25}, Outcome::BrokenHeader, 25},
    {"AMemberInFrontOfTheWalkFailureDecides", {40, {24}, UINT32_MAX, 25}, Outcome::MemberCrc, 24},
    {"AThrowingMemberIsThrownAgainInOrder", {40, {30}, 12, UINT32_MAX}, Outcome::OutOfMemory, 12},
    {"AFailureInFrontOfAThrowingMember", {40, {5}, 12, UINT32_MAX}, Outcome::MemberCrc, 5},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemberPoolOrder, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// More members than the report lists: the listing is cut at the same member and the count of
// the rest is the same on any threads.
TEST(MemberPool, ALongListingIsCutAtTheSameMemberOnAnyThreads) {
    Script script;
    script.members = 3000;
    script.failing = {2900};
    const Ran serial = runScript(script, 1, false);
    EXPECT_NE(serial.report.find(" more members sound)\n"), std::string::npos);
    for (unsigned threads : {2u, 8u}) {
        const Ran parallel = runScript(script, threads, false);
        EXPECT_EQ(parallel.outcome, Outcome::MemberCrc);
        EXPECT_EQ(parallel.report, serial.report) << threads << " threads";
    }
}

TEST(MemberPool, AFailureStopsTheWalkAndTheMembersBehindIt) {
    constexpr unsigned kThreads = 8;
    constexpr unsigned kMembers = 100000;
    const arc::ThreadBudget budget(kThreads);
    std::atomic<unsigned> started{0}, added{0}, abandoned{0};
    arc::MemberPool pool(budget);
    const Outcome outcome = pool.test([&] {
        for (unsigned i = 0; i < kMembers; ++i) {
            const Outcome result = pool.add("m", arc::CodePage::ShiftJis, kLarge, [&, i](unsigned) {
                ++started;
                if (i == 0) {
                    // Fails once every thread is busy with a member behind it.
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (started < kThreads && std::chrono::steady_clock::now() < giveUp)
                        std::this_thread::yield();
                    return arc::fail(Outcome::BrokenData, arc::Reason::DataEndsEarly);
                }
                // A long member: it runs until it is told it no longer counts.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!arc::memberAbandoned() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();
                if (arc::memberAbandoned()) ++abandoned;
                return Outcome::Ok;
            });
            if (result != Outcome::Ok) return result;
            ++added;
        }
        return Outcome::Ok;
    });
    EXPECT_EQ(outcome, Outcome::BrokenData);
    // Every member that was running stopped at the failure; none was begun after it but those
    // a thread had taken just then, and the walk went no farther than the pool's window.
    EXPECT_EQ(abandoned, started - 1);
    EXPECT_LE(started, 2 * kThreads);
    EXPECT_LE(added, 17 * kThreads);
}

TEST(MemberPool, ABudgetRaisedDuringTheWalkBringsMoreThreads) {
    arc::ThreadBudget budget(1);
    std::mutex mutex;
    std::set<std::thread::id> testers;
    arc::ReportScope report;
    arc::MemberPool pool(budget);
    const Outcome outcome = pool.test([&] {
        for (unsigned i = 0; i < 200; ++i) {
            if (i == 10) budget.set(4);
            const Outcome added = pool.add("m" + std::to_string(i), arc::CodePage::ShiftJis, kLarge,
                                           [&](unsigned lane) {
                                               EXPECT_LT(lane, budget.threads());
                                               work(50);
                                               std::lock_guard lock(mutex);
                                               testers.insert(std::this_thread::get_id());
                                               return Outcome::Ok;
                                           });
            if (added != Outcome::Ok) return added;
        }
        return Outcome::Ok;
    });
    EXPECT_EQ(outcome, Outcome::Ok);
    EXPECT_GT(testers.size(), 1u);
    std::string listing;
    for (unsigned i = 0; i < 200; ++i)
        listing += "ok m" + std::to_string(i) + "\n";
    EXPECT_EQ(arc::test::readable(report.text(outcome)), listing);
}

// A member is handed to a thread only where its test is worth more than handing it out: small
// members that test quickly stay on the walking thread (the first 33 always do: the pool times
// one in 16, and takes three slow ones to turn), small ones that take long go out once timed, and
// large ones go out at once.
TEST(MemberPool, OnlyMembersWorthTheirHandOffGoToAThread) {
    const struct {
        const char* name;
        unsigned members;
        uint64_t packed;
        unsigned units; // of work()
        unsigned firstHere, lastOut;
    } rows[] = {
        {"small members that test quickly", 40, 1000, 0, 33, 0},
        {"small members that take long", 100, 1000, 50, 1, 50},
        {"large members", 10, kLarge, 0, 0, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const arc::ThreadBudget budget(8);
        std::vector<std::thread::id> testers(row.members);
        arc::ReportScope report;
        arc::MemberPool pool(budget);
        const Outcome outcome = pool.test([&] {
            for (unsigned i = 0; i < row.members; ++i) {
                const Outcome added = pool.add("m" + std::to_string(i), arc::CodePage::ShiftJis,
                                               row.packed, [&, i](unsigned) {
                                                   work(row.units);
                                                   testers[i] = std::this_thread::get_id();
                                                   return Outcome::Ok;
                                               });
                if (added != Outcome::Ok) return added;
            }
            return Outcome::Ok;
        });
        EXPECT_EQ(outcome, Outcome::Ok);
        for (unsigned i = 0; i < row.firstHere; ++i)
            EXPECT_EQ(testers[i], std::this_thread::get_id()) << "member " << i;
        for (unsigned i = row.members - row.lastOut; i < row.members; ++i)
            EXPECT_NE(testers[i], std::this_thread::get_id()) << "member " << i;
        std::string listing;
        for (unsigned i = 0; i < row.members; ++i)
            listing += "ok m" + std::to_string(i) + "\n";
        EXPECT_EQ(arc::test::readable(report.text(outcome)), listing);
    }
}

} // namespace

// Members tested at once, each on a lane of its own, ask the budget for threads in a scripted
// order: the shares move as members ask, end and the budget moves, and what was given never
// exceeds the budget between them.
class SharedBudget {
  public:
    struct Step {
        const char* what;
        unsigned member;
        unsigned wanted; // 0: the member ends, its test returns
        unsigned given;  // what memberThreads() answers
        unsigned budget; // set before the step, when not 0
    };

    SharedBudget(unsigned members, unsigned threads) : budget_(threads), given_(members, 1) {}

    void run(const std::vector<Step>& steps) {
        arc::ReportScope report;
        arc::MemberPool pool(budget_);
        std::thread driver([&] { drive(steps); });
        const Outcome outcome = pool.test([&] {
            for (unsigned i = 0; i < given_.size(); ++i) {
                const Outcome added = pool.add("m" + std::to_string(i), arc::CodePage::ShiftJis,
                                               kLarge, [&, i](unsigned) { return member(i); });
                if (added != Outcome::Ok) return added;
            }
            return Outcome::Ok;
        });
        driver.join();
        EXPECT_EQ(outcome, Outcome::Ok);
    }

  private:
    // A member's test: it does what the steps address to it, until it ends.
    Outcome member(unsigned i) {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        for (;;) {
            changed_.wait(lock, [&] { return step_ && step_->member == i; });
            const Step& step = *step_;
            if (step.wanted == 0) {
                given_[i] = 0;
                step_ = nullptr;
                changed_.notify_all();
                return Outcome::Ok;
            }
            // A member that ended lets go of its threads just after its test returns: until
            // then the answer may still leave them out.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            unsigned given = arc::memberThreads(step.wanted);
            while (given < step.given && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
                given = arc::memberThreads(step.wanted);
            }
            EXPECT_EQ(given, step.given) << step.what;
            given_[i] = given;
            unsigned total = 0;
            for (unsigned g : given_)
                total += g;
            EXPECT_LE(total, budget_.threads()) << step.what;
            step_ = nullptr;
            changed_.notify_all();
        }
    }

    void drive(const std::vector<Step>& steps) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ == given_.size(); });
        for (const Step& step : steps) {
            if (step.budget != 0) budget_.set(step.budget);
            step_ = &step;
            changed_.notify_all();
            changed_.wait(lock, [&] { return step_ == nullptr; });
        }
        // The members the steps did not end end now.
        for (unsigned i = 0; i < given_.size(); ++i) {
            if (given_[i] == 0) continue;
            const Step end{"end", i, 0, 0, 0};
            step_ = &end;
            changed_.notify_all();
            changed_.wait(lock, [&] { return step_ == nullptr; });
        }
    }

    arc::ThreadBudget budget_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const Step* step_ = nullptr;
    size_t started_ = 0;
    std::vector<unsigned> given_; // each member's latest answer; 0 once it ended
};

// Three members of seven threads: the first to ask takes what the others leave; as each asks
// again the shares even out (the odd thread to the earliest); one on its last piece gives its
// threads to the others; those that end give theirs to the one left; and a budget lowered and
// raised is followed at the next ask.
TEST(MemberPool, ThreadsMoveToTheMembersThatAskForThem) {
    SharedBudget shared(3, 7);
    shared.run({
        {"the first to ask, beside two members at work", 0, 64, 5, 0},
        {"the second, while the first holds five", 1, 64, 1, 0},
        {"the first again: its share of two that want more", 0, 64, 3, 0},
        {"the second takes what the third has not asked for", 1, 64, 3, 0},
        {"the third, while the others hold six", 2, 64, 1, 0},
        {"the first again: the odd thread is the earliest's", 0, 64, 3, 0},
        {"the second again", 1, 64, 2, 0},
        {"the third again: the shares are even", 2, 64, 2, 0},
        {"the second wants only its own", 1, 1, 1, 0},
        {"the third takes what the second gave back", 2, 64, 3, 0},
        {"the first on its last piece", 0, 1, 1, 0},
        {"the third takes what the first gave back", 2, 64, 5, 0},
        {"the first ends", 0, 0, 0, 0},
        {"the second ends", 1, 0, 0, 0},
        {"the third alone", 2, 64, 7, 0},
        {"the budget lowered", 2, 64, 3, 3},
        {"the budget raised", 2, 64, 7, 7},
        {"no more than it wants", 2, 4, 4, 0},
    });
}

// With a budget of one the member is tested on the walking thread, as the serial test does; a
// budget raised while it runs reaches it there, at its next ask.
TEST(MemberPool, AMemberOnTheWalkingThreadTakesUpARaisedBudget) {
    arc::ThreadBudget budget(1);
    arc::ReportScope report;
    arc::MemberPool pool(budget);
    std::vector<unsigned> given;
    const Outcome outcome = pool.test([&] {
        return pool.add("m", arc::CodePage::ShiftJis, kLarge, [&](unsigned) {
            given.push_back(arc::memberThreads());
            budget.set(6);
            given.push_back(arc::memberThreads());
            given.push_back(arc::memberBudget());
            return Outcome::Ok;
        });
    });
    EXPECT_EQ(outcome, Outcome::Ok);
    EXPECT_EQ(given, (std::vector<unsigned>{1, 6, 6}));
    EXPECT_EQ(arc::memberThreads(), 1u) << "outside the pool";
}
