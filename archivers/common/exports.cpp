#include "archivers/common/exports.h"

#include "archivers/common/program_end.h"
#include "archivers/common/report.h"
#include "archivers/common/tapped_sink.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>

namespace arc {

namespace {

// Calls of this library now running in this process; each library links its own copy.
std::atomic<int> running{0};
// The threads a test command may use, as SetThreads last set them.
ThreadBudget threads(1);
// The tap the test command offers its members to, as SetMemberTap last set it.
std::atomic<const ArcMemberTap*> memberTap{nullptr};

class RunningGuard {
  public:
    RunningGuard() { running.fetch_add(1, std::memory_order_acq_rel); }
    ~RunningGuard() { running.fetch_sub(1, std::memory_order_acq_rel); }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

int16_t check(const FormatDescriptor& format, const char* path, int16_t mode) {
    if (mode != 0 && mode != 2) return 0;
    Outcome why;
    auto src = openFile(path, why);
    if (!src) return 0;
    if (mode == 0) return recogniseArchive(format, *src) ? 1 : 0;
    return checkArchiveStructure(format, *src) == Outcome::Ok ? 1 : 0;
}

TestResult command(const FormatDescriptor& format, const char* line) {
    auto parsed = parseCommand(line);
    if (!parsed) return {Outcome::BadCommand, 0};
    Outcome why;
    auto src = openFile(parsed->path.c_str(), why);
    if (!src) return {why, 0};
    TapCall call(memberTap.load(std::memory_order_acquire));
    TapCallScope tapped(&call);
    TestResult result = testArchive(format, *src, *parsed, threads);
    if (result.outcome == Outcome::Ok) result.skipped += call.skipped();
    return result;
}

// Whether bytes held in memory begin as an archive of the format does at a file's start (1), or
// as a program (2). Only such bytes are tested: a member that merely holds a header of the format
// somewhere (a text about archives, a program's data) is no archive of it.
int16_t leadOf(const FormatDescriptor& format, ByteSource& src, const uint8_t* data,
               uint64_t size) {
    if (size >= format.lead.hintLen && format.lead.looksLike(data) && format.lead.claims(src, 0))
        return 1;
    return isProgram(src) ? 2 : 0;
}

TestResult testMemory(const FormatDescriptor& format, ByteSource& src, int16_t threadCount,
                      const ArcMemberTap* tap) {
    TapCall call(tap);
    TapCallScope tapped(&call);
    const ThreadBudget budget(static_cast<unsigned>(std::max<int16_t>(threadCount, 1)));
    TestResult result = testArchive(format, src, Command{}, budget);
    if (result.outcome == Outcome::Ok) result.skipped += call.skipped();
    return result;
}

// A test's result and its report, whatever it throws: its catches, shared by the test command
// and the test of an archive in memory.
template <class Test> TestResult guarded(Test&& test) {
    try {
        return test();
    } catch (const std::bad_alloc&) {
        return {fail(Outcome::OutOfMemory, Reason::OutOfMemory), 0};
    } catch (...) {
        // Nothing else is thrown on purpose; an unexpected failure is reported as unreadable
        // data rather than let out of a C call.
        return {fail(Outcome::ReadError, Reason::UnexpectedFailure), 0};
    }
}

// The report goes to the caller's buffer with its NUL. One too long for it loses members of its
// listing, whole lines from the end, before its last line, which says why a check failed; a last
// line too long itself is cut (a record is ASCII, report.h, so no character is split).
void writeReport(const std::string& report, char* output, int16_t size) {
    const size_t room = static_cast<size_t>(size) - 1;
    std::string fitted = report;
    if (report.size() > room) {
        const size_t lastLine = report.rfind('\n', report.size() - 2);
        const std::string last =
            lastLine == std::string::npos ? report : report.substr(lastLine + 1);
        const size_t listing = room > last.size() ? report.rfind('\n', room - last.size() - 1) : 0;
        fitted = (listing == std::string::npos || listing == 0 ? std::string()
                                                               : report.substr(0, listing + 1)) +
                 last;
    }
    const size_t len = std::min(fitted.size(), room);
    std::memcpy(output, fitted.data(), len);
    output[len] = '\0';
}

} // namespace

int16_t exportGetRunning() {
    return running.load(std::memory_order_acquire) > 0 ? 1 : 0;
}

int16_t exportCheckArchive(const FormatDescriptor& format, const char* path, int16_t mode) {
    RunningGuard guard;
    try {
        return check(format, path, mode);
    } catch (...) {
        // A check that could not be completed is no proof of a sound archive.
        return 0;
    }
}

// The calls never show anything and always run to the end in the caller's thread, so the
// background mode changes nothing; it is accepted for every flag.
int16_t exportSetBackGroundMode(int16_t /*flag*/) {
    return 1;
}

int16_t exportSetThreads(int16_t count) {
    threads.set(static_cast<unsigned>(std::max<int16_t>(count, 1)));
    return static_cast<int16_t>(threads.threads());
}

namespace {

// Runs the command of `line`; given `deliver`, with a report (of every member's fate with
// `everyMember`), which goes to `deliver` once the command is done.
int16_t runCommand(const FormatDescriptor& format, const char* line, bool everyMember,
                   const std::function<void(const std::string&)>& deliver) {
    RunningGuard guard;
    // Reasons and member names are collected only for a caller that wants them.
    std::optional<ReportScope> report;
    if (deliver) report.emplace(everyMember);
    const TestResult result = guarded([&] { return command(format, line); });
    try {
        // A line that is no test command tested nothing: there is nothing to report.
        if (deliver && result.outcome != Outcome::BadCommand) deliver(report->text(result.outcome));
    } catch (...) {
        // Without memory for the report the result still stands.
    }
    return resultCode(result);
}

} // namespace

int16_t exportCommand(const FormatDescriptor& format, const char* line, char* output,
                      int16_t size) {
    if (output == nullptr || size <= 0) return runCommand(format, line, false, {});
    return runCommand(format, line, false,
                      [&](const std::string& report) { writeReport(report, output, size); });
}

int16_t exportReport(const FormatDescriptor& format, const char* line, uint32_t flags,
                     ReportSink sink, void* context) {
    if (sink == nullptr) return runCommand(format, line, false, {});
    return runCommand(
        format, line, (flags & kReportEveryMember) != 0,
        [&](const std::string& report) { sink(context, report.data(), report.size()); });
}

int16_t exportSetMemberTap(const ArcMemberTap* tap) {
    memberTap.store(tap, std::memory_order_release);
    return 1;
}

int16_t exportTestMemory(const FormatDescriptor& format, const uint8_t* data, uint64_t size,
                         int16_t mode, int16_t threadCount, const ArcMemberTap* tap, char* output,
                         int16_t outputSize) {
    RunningGuard guard;
    if (data == nullptr || (mode != 0 && mode != 1)) return resultCode(Outcome::BadCommand);
    const std::unique_ptr<ByteSource> src = memorySource(data, static_cast<size_t>(size));
    try {
        const int16_t lead = leadOf(format, *src, data, size);
        if (mode == 0) return lead;
        if (lead == 0) return resultCode(Outcome::NotArchive);
    } catch (...) {
        return resultCode(Outcome::OutOfMemory);
    }
    // Called from inside a member's test of this very library, on its thread, it keeps the
    // report of that test aside.
    NestedReportScope report;
    const TestResult result = guarded([&] { return testMemory(format, *src, threadCount, tap); });
    try {
        if (output != nullptr && outputSize > 0)
            writeReport(report.text(result.outcome), output, outputSize);
    } catch (...) {
        // Without memory for the report the result still stands.
    }
    return resultCode(result);
}

} // namespace arc
