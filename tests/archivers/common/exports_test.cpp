/*
 * Calls the entry points that ARCHIVER_EXPORTS makes for a scripted format and checks their codes,
 * reports and thread budget. A test fills in the shared script and calls an entry point with the
 * path of a real file; the format's functions then answer from the script and note how they were
 * called. What the file holds does not matter, as those functions never read it. The script is one
 * global object, so SetUp puts its answers back before each test.
 */
#include "archivers/common/exports.h"
#include "archivers/common/report.h"
#include "archivers/common/result_codes.h"
#include "tests/support/paths.h"

#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// A format whose answers the tests set, and which records how it was called.
struct Answers {
    bool recognised = true;
    arc::Outcome structure = arc::Outcome::Ok;
    arc::TestResult result;
    bool throwBadAlloc = false;
    // While hold is set, the scripted test does not return, and entered tells that it has begun.
    // Both are atomic because the test that uses them runs the command on a second thread.
    std::atomic<bool> hold{false};
    std::atomic<bool> entered{false};
    // Counts calls of all three functions, so 0 shows that the format was never asked.
    std::atomic<int> calls{0};
    arc::Command command;
    unsigned threads = 0; // the budget the test was given, when it started
    // Members the test reports: each passes but the last, which fails with the result's outcome.
    std::vector<std::string> members;
};
// Global because the format's functions are plain functions, with no parameter through which a
// test could hand them its answers.
Answers script;

bool recognise(arc::ByteSource&) {
    ++script.calls;
    return script.recognised;
}
arc::Outcome checkStructure(arc::ByteSource&) {
    ++script.calls;
    return script.structure;
}
arc::TestResult test(arc::ByteSource&, const arc::Command& command,
                     const arc::ThreadBudget& threads) {
    ++script.calls;
    script.command = command;
    script.threads = threads.threads();
    // Set only after the command and the budget are stored, and before the wait, so a thread that
    // sees it knows the call is inside the test.
    script.entered = true;
    while (script.hold)
        std::this_thread::yield();
    if (script.throwBadAlloc) throw std::bad_alloc();
    // With three members the first two pass and the third fails with the argument 7. A test that
    // lists members therefore has to set a failing outcome as well.
    for (size_t i = 0; i < script.members.size(); ++i) {
        arc::beginMember(script.members[i], arc::CodePage::ShiftJis);
        if (i + 1 < script.members.size()) {
            arc::memberPassed();
        } else {
            arc::fail(script.result.outcome, arc::Reason::DataBytesLeft, {7});
        }
    }
    return script.result;
}

// Its files claim nothing, so its answers come back unchanged.
bool neverClaims(arc::ByteSource&, uint64_t) {
    return false;
}
bool neverLooks(const uint8_t*) {
    return false;
}
arc::Outcome neverSound(arc::ByteSource&, uint64_t) {
    return arc::Outcome::NotArchive;
}

// 123 is the version that ScriptGetVersion has to give back.
const arc::FormatDescriptor kScripted{
    123, recognise, checkStructure, test,
    arc::HeaderRule{1, neverLooks, neverClaims, neverSound, neverClaims}};

} // namespace

// Stands between the two unnamed namespaces, so that the functions it defines are at global scope.
ARCHIVER_EXPORTS(kScripted, ScriptGetRunning, ScriptCheckArchive, ScriptSetBackGroundMode,
                 ScriptGetVersion, Script, ScriptSetThreads)

namespace {

class Exports : public ::testing::Test {
  protected:
    // hold, entered, command and threads are not reset: the test that uses hold and entered sets
    // them itself, and each run of the scripted test overwrites the other two.
    void SetUp() override {
        script.recognised = true;
        script.structure = arc::Outcome::Ok;
        script.result = {};
        script.throwBadAlloc = false;
        script.calls = 0;
        script.members.clear();
    }
    // The entry points open the path before they ask the format, so a file that exists is needed
    // even though its content is not.
    const std::string file = (sourceDir() + "/CMakeLists.txt").toStdString();
    const std::string missing = (buildDir() + "/no such archive.zip").toStdString();
    const std::string folder = sourceDir().toStdString();
};

TEST_F(Exports, VersionAndBackgroundMode) {
    EXPECT_EQ(ScriptGetVersion(), 123);
    EXPECT_EQ(ScriptSetBackGroundMode(-1), 1);
    EXPECT_EQ(ScriptGetRunning(), 0);
}

TEST_F(Exports, SetThreadsGivesTheTestItsBudgetWithinOneTo64) {
    const std::string line = "-t " + file;
    // Requests are clamped: 0 and -3 become 1, and 65 and INT16_MAX become 64. The call returns
    // the clamped value, not the one asked for.
    const std::pair<int16_t, unsigned> rows[] = {{4, 4},   {1, 1},   {0, 1},         {-3, 1},
                                                 {64, 64}, {65, 64}, {INT16_MAX, 64}};
    for (auto [asked, given] : rows) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(ScriptSetThreads(asked), int16_t(given));
        char output[1] = {};
        Script(line.c_str(), output, 0);
        EXPECT_EQ(script.threads, given);
    }
    // The setting outlives the call, so it goes back to one thread for the tests that follow.
    ScriptSetThreads(1);
}

TEST_F(Exports, EachModeAnswersFromRecognitionAndStructure) {
    struct Row {
        bool recognised;
        arc::Outcome structure;
        int16_t mode;
        int16_t expected;
    };
    // Mode 0 answers from recognition alone; mode 2 also needs a sound structure. The other modes
    // give 0 even where both would pass.
    const Row rows[] = {
        {true, arc::Outcome::Ok, 0, 1},  {false, arc::Outcome::Ok, 0, 0},
        {true, arc::Outcome::Ok, 2, 1},  {true, arc::Outcome::BrokenHeader, 2, 0},
        {true, arc::Outcome::Ok, 1, 0},  {true, arc::Outcome::Ok, 3, 0},
        {true, arc::Outcome::Ok, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        script.recognised = row.recognised;
        script.structure = row.structure;
        EXPECT_EQ(ScriptCheckArchive(file.c_str(), row.mode), row.expected);
    }
}

TEST_F(Exports, CheckArchiveOfWhatCannotBeOpenedIsZero) {
    // Without the cast, nullptr would have a type of its own and the list no common element type.
    for (const char* path :
         {missing.c_str(), folder.c_str(), "", static_cast<const char*>(nullptr)}) {
        for (int16_t mode : {0, 2})
            EXPECT_EQ(ScriptCheckArchive(path, mode), 0);
    }
    // None of these paths got as far as the format.
    EXPECT_EQ(script.calls, 0);
}

TEST_F(Exports, EachCommandLineGivesItsCodeAndReport) {
    struct Row {
        std::string line;
        arc::TestResult result;
        uint16_t expected;
        int calls;
        const char* report; // what the output buffer holds afterwards
    };
    // An Ok outcome gives its count as the code, so 3 comes back as 0x0003; a failure gives its
    // error code and the count 2 is dropped. The calls column is 0 where the line was refused or
    // the file did not open. The scripted failure lists no members and so records no reason, which
    // leaves the code alone in its report.
    const Row rows[] = {
        {"-t " + file, {arc::Outcome::Ok, 0}, 0x0000, 1, ""},
        {"t -+ -y1 -gm1 " + file, {arc::Outcome::Ok, 3}, 0x0003, 1, ""},
        {"-t " + file, {arc::Outcome::MemberCrc, 2}, arc::kMemberCrc, 1, "fail code=0x800C\n"},
        // A line that is no test command leaves the buffer as it was.
        {"x " + file, {}, arc::kBadCommand, 0, "keep"},
        {"t", {}, arc::kBadCommand, 0, "keep"},
        {"", {}, arc::kBadCommand, 0, "keep"},
        {"-t " + missing,
         {},
         arc::kCannotOpen,
         0,
         "fail code=0x8018 reason=open-failed arg=No%20such%20file%20or%20directory\n"},
        {"-t " + folder, {}, arc::kCannotOpen, 0, "fail code=0x8018 reason=not-regular-file\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        script.result = row.result;
        script.calls = 0;
        // The text put in beforehand tells an emptied buffer from one that was not touched.
        char output[80] = "keep";
        EXPECT_EQ(static_cast<uint16_t>(Script(row.line.c_str(), output, sizeof output)),
                  row.expected);
        EXPECT_EQ(script.calls, row.calls);
        EXPECT_STREQ(output, row.report);
    }
    EXPECT_EQ(static_cast<uint16_t>(Script(nullptr, nullptr, 0)), arc::kBadCommand);
}

TEST_F(Exports, TheReportNamesTheMembersAndWhyTheLastFailed) {
    script.result = {arc::Outcome::BrokenData, 0};
    // "ＡＢ.txt" in Shift-JIS, then a name with a byte that is no Shift-JIS character.
    script.members = {"\x82\x60\x82\x61.txt", "bad\xFF\x01.bin"};
    // The Shift-JIS pair 82 60 is U+FF21, which the report holds as its UTF-8 bytes EF BC A1, each
    // escaped with a percent sign. The byte FF has no such reading and is escaped as it stands.
    const std::string line = "-t " + file;
    char output[200] = {};
    EXPECT_EQ(static_cast<uint16_t>(Script(line.c_str(), output, sizeof output)), arc::kBrokenData);
    EXPECT_STREQ(output, "ok name=%EF%BC%A1%EF%BC%A2.txt\n"
                         "fail code=0x8014 reason=data-bytes-left arg=7 "
                         "name=bad%FF%01.bin\n");

    // A buffer too small for the report loses listed members before the line that says why the
    // check failed; one too small for that line gets what fits of it, never half a character.
    // Size 0 or no buffer gets nothing.
    script.members = {"\x82\x60\x82\x61.txt", "second.txt", "bad\xFF\x01.bin"};
    // The size given to the call includes the terminator. With one byte more than both lines the
    // two fit; with exactly their length the first member's line is dropped whole, not cut.
    const std::string why = "fail code=0x8014 reason=data-bytes-left arg=7 name=bad%FF%01.bin\n";
    const std::string first = "ok name=%EF%BC%A1%EF%BC%A2.txt\n";
    // Room for the first member and the failure, or for the failure and less than a member.
    for (const auto& [room, expected] : {std::pair{first.size() + why.size() + 1, first + why},
                                         std::pair{first.size() + why.size(), why}}) {
        std::vector<char> buffer(room, 'x');
        Script(line.c_str(), buffer.data(), int16_t(buffer.size()));
        EXPECT_EQ(buffer.data(), expected);
    }
    // Six bytes hold the five characters "fail " and the terminator.
    char small[6] = "xxxxx";
    Script(line.c_str(), small, sizeof small);
    EXPECT_STREQ(small, "fail ");
    char none[4] = "abc";
    Script(line.c_str(), none, 0);
    EXPECT_STREQ(none, "abc");
    // Without a buffer the report is lost, but the code still comes back.
    EXPECT_EQ(static_cast<uint16_t>(Script(line.c_str(), nullptr, 100)), arc::kBrokenData);
}

TEST_F(Exports, CommandPassesTheParsedLine) {
    const std::string line = "t -+ -y1 " + file;
    // The format sees the options in their order and the path apart from them; the command letter
    // is in neither.
    ASSERT_EQ(Script(line.c_str(), nullptr, 0), 0);
    EXPECT_EQ(script.command.path, file);
    EXPECT_EQ(script.command.options, (std::vector<std::string>{"-+", "-y1"}));
}

TEST_F(Exports, OutOfMemoryIsACode) {
    // The exception must not leave the entry point: it becomes a code, and the call no longer
    // counts as running afterwards.
    script.throwBadAlloc = true;
    const std::string line = "-t " + file;
    EXPECT_EQ(static_cast<uint16_t>(Script(line.c_str(), nullptr, 0)), arc::kOutOfMemory);
    EXPECT_EQ(ScriptGetRunning(), 0);
}

TEST_F(Exports, RunningWhileACallIsInProgress) {
    // Both flags are set before the thread starts. entered may still be true from an earlier test,
    // and the wait below would then end before the command had begun.
    script.hold = true;
    script.entered = false;
    const std::string line = "-t " + file;
    int16_t result = -1;
    std::thread worker([&] { result = Script(line.c_str(), nullptr, 0); });
    while (!script.entered)
        std::this_thread::yield();
    EXPECT_NE(ScriptGetRunning(), 0);
    // Calls are reentrant: another thread's check runs while the command is held.
    EXPECT_EQ(ScriptCheckArchive(file.c_str(), 0), 1);
    // The check that ended in between must not clear the running state of the command still held.
    EXPECT_NE(ScriptGetRunning(), 0);
    // Has to come before the join, which would otherwise wait for a command that never returns.
    // The result is read only after the join, when the worker has finished writing it.
    script.hold = false;
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ScriptGetRunning(), 0);
}

} // namespace
