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
// SetThreads, a call of our own beside the five, sets how many threads a test command may use
// for the members of its archive, from now on and for a test already running (1, the default:
// one after another); the result is the count now in effect (1 to 64).

#include "archivers/common/format.h"
#include <cstdint>

namespace arc {
int16_t exportGetRunning();
int16_t exportCheckArchive(const FormatDescriptor& format, const char* path, int16_t mode);
int16_t exportSetBackGroundMode(int16_t flag);
int16_t exportCommand(const FormatDescriptor& format, const char* line, char* output, int16_t size);
int16_t exportSetThreads(int16_t count);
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
    }
