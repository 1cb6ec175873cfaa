#include "archivers/common/exports.h"

#include "archivers/common/report.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace arc {

namespace {

// Calls of this library now running in this process; each library links its own copy.
std::atomic<int> running{0};
// The threads a test command may use, as SetThreads last set them.
ThreadBudget threads(1);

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
    return testArchive(format, *src, *parsed, threads);
}

// The report goes to the caller's buffer with its NUL. One too long for it loses members of its
// listing, whole lines from the end, before its last line, which says why a check failed; a last
// line too long itself is cut at a character boundary.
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
    size_t len = std::min(fitted.size(), room);
    while (len > 0 && len < fitted.size() && (static_cast<uint8_t>(fitted[len]) & 0xC0) == 0x80)
        --len;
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

int16_t exportCommand(const FormatDescriptor& format, const char* line, char* output,
                      int16_t size) {
    RunningGuard guard;
    // Reasons and member names are collected only for a caller that has room for them.
    const bool wantsReport = output != nullptr && size > 0;
    std::optional<ReportScope> report;
    if (wantsReport) report.emplace();
    TestResult result;
    try {
        result = command(format, line);
    } catch (const std::bad_alloc&) {
        result = {fail(Outcome::OutOfMemory, "out of memory"), 0};
    } catch (...) {
        // Nothing else is thrown on purpose; an unexpected failure is reported as unreadable
        // data rather than let out of a C call.
        result = {fail(Outcome::ReadError, "unexpected failure while reading"), 0};
    }
    try {
        // A line that is no test command tested nothing: there is nothing to report.
        if (wantsReport && result.outcome != Outcome::BadCommand)
            writeReport(report->text(result.outcome), output, size);
    } catch (...) {
        // Without memory for the report the result still stands.
    }
    return resultCode(result);
}

} // namespace arc
