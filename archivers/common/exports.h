#pragma once
// The five exported calls, generated once for every library from its descriptor:
//   ARCHIVER_EXPORTS(kLzhFormat, UnLhaGetRunning, UnLhaCheckArchive, UnLhaSetBackGroundMode,
//                    UnlhaGetVersion, Unlha, UnLhaSetThreads)
// GetRunning answers nonzero while any call of this library is in progress in this process.
// CheckArchive: mode 0 gives 1 when the file holds an archive of the format, mode 2 nonzero when
// its structure is sound; 0 otherwise and for every other mode. Command runs the test command and
// returns its result code (0x801C for anything but a test); given an output buffer of size > 0 it
// writes the library's report there (report.h), UTF-8 and NUL-terminated, cut to fit.
// Nothing escapes a call: an exception becomes a result (std::bad_alloc gives 0x801D).
// Report, a call of our own, runs the test command as Command does and hands its whole report,
// of any size, to `sink` (once, before it returns); with kReportEveryMember in `flags` the test
// goes on past a damaged member wherever the archive lets it and the report gives every
// member's fate (report.h); the result code is the same either way.
// SetThreads, a call of our own beside the five, sets how many threads a test command may use
// for the members of its archive, from now on and for a test already running (1, the default:
// one after another); the result is the count now in effect (1 to 64).
// SetMemberTap and TestMemory, two more of our own, let the caller look into the members a test
// decodes and test an archive held in memory (member_tap.h); a library exports them with
// ARCHIVER_TAP_EXPORTS.

#include "archivers/common/format.h"
#include "archivers/common/member_tap.h"
#include <cstddef>
#include <cstdint>

namespace arc {
int16_t exportGetRunning();
int16_t exportCheckArchive(const FormatDescriptor& format, const char* path, int16_t mode);
int16_t exportSetBackGroundMode(int16_t flag);
int16_t exportCommand(const FormatDescriptor& format, const char* line, char* output, int16_t size);
int16_t exportSetThreads(int16_t count);
int16_t exportSetMemberTap(const ArcMemberTap* tap);
int16_t exportTestMemory(const FormatDescriptor& format, const uint8_t* data, uint64_t size,
                         int16_t mode, int16_t threads, const ArcMemberTap* tap, char* output,
                         int16_t outputSize);

using ReportSink = void (*)(void* context, const char* bytes, size_t length);
inline constexpr uint32_t kReportEveryMember = 1;
int16_t exportReport(const FormatDescriptor& format, const char* line, uint32_t flags,
                     ReportSink sink, void* context);
} // namespace arc

#define ARCHIVER_EXPORT extern "C" __attribute__((visibility("default")))

#define ARCHIVER_EXPORTS(FORMAT, GET_RUNNING, CHECK_ARCHIVE, SET_BACKGROUND, GET_VERSION, COMMAND, \
                         SET_THREADS)                                                              \
    ARCHIVER_EXPORT int16_t GET_RUNNING(void) {                                                    \
        return arc::exportGetRunning();                                                            \
    }                                                                                              \
    ARCHIVER_EXPORT int16_t CHECK_ARCHIVE(const char* path, int16_t mode) {                        \
        return arc::exportCheckArchive(FORMAT, path, mode);                                        \
    }                                                                                              \
    ARCHIVER_EXPORT int16_t SET_BACKGROUND(int16_t flag) {                                         \
        return arc::exportSetBackGroundMode(flag);                                                 \
    }                                                                                              \
    ARCHIVER_EXPORT int16_t GET_VERSION(void) {                                                    \
        return (FORMAT).version;                                                                   \
    }                                                                                              \
    ARCHIVER_EXPORT int16_t COMMAND(const char* line, char* output, int16_t size) {                \
        return arc::exportCommand(FORMAT, line, output, size);                                     \
    }                                                                                              \
    ARCHIVER_EXPORT int16_t SET_THREADS(int16_t count) {                                           \
        return arc::exportSetThreads(count);                                                       \
    }                                                                                              \
    ARCHIVER_EXPORT int16_t COMMAND##Report(const char* line, uint32_t flags,                      \
                                            arc::ReportSink sink, void* context) {                 \
        return arc::exportReport(FORMAT, line, flags, sink, context);                              \
    }

#define ARCHIVER_TAP_EXPORTS(FORMAT, SET_MEMBER_TAP, TEST_MEMORY)                                  \
    ARCHIVER_EXPORT int16_t SET_MEMBER_TAP(const ArcMemberTap* tap) {                              \
        return arc::exportSetMemberTap(tap);                                                       \
    }                                                                                              \
    ARCHIVER_EXPORT int16_t TEST_MEMORY(const uint8_t* data, uint64_t size, int16_t mode,          \
                                        int16_t threads, const ArcMemberTap* tap, char* output,    \
                                        int16_t outputSize) {                                      \
        return arc::exportTestMemory(FORMAT, data, size, mode, threads, tap, output, outputSize);  \
    }
