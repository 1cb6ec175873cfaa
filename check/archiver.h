#pragma once
// The archiver libraries: the five calls each one exports, the table of the four formats, and the
// binding through dlopen. A format whose library is missing is simply unavailable. Each library is
// loaded from a descriptor the program keeps for as long as it runs, and its worker processes load
// the same one, so what the start-up detection found is what every run uses, whatever becomes of
// the files in the folder meanwhile.

#include "app/settings.h"
#include "archivers/common/member_tap.h"
#include <QString>
#include <array>
#include <cstdint>

using ArcGetRunning = int16_t (*)();
using ArcCheckArchive = int16_t (*)(const char* path, int16_t mode);
using ArcSetBackGroundMode = int16_t (*)(int16_t flag);
using ArcGetVersion = int16_t (*)();
using ArcCommand = int16_t (*)(const char* commandLine, char* output, int16_t size);
// Optional, our own: the threads a test command may use for one archive's members.
using ArcSetThreads = int16_t (*)(int16_t count);
// Optional, our own: the test command with its whole report handed to a sink, of every member's
// fate when asked (archivers/common/exports.h).
using ArcReportSink = void (*)(void* context, const char* bytes, size_t length);
using ArcReport = int16_t (*)(const char* commandLine, uint32_t flags, ArcReportSink sink,
                              void* context);

struct ArchiverNames {
    const char* file; // library file in the archiver folder
    const char* getRunning;
    const char* checkArchive;
    const char* setBackGroundMode;
    const char* getVersion;
    const char* command;
    const char* setThreads;   // optional
    const char* setMemberTap; // optional, with testMemory: archives inside archives
    const char* testMemory;
    const char* report; // optional
};

inline constexpr std::array<ArchiverNames, kFormatCount> kArchiverNames{{
    {"UNLHA.DLL", "UnLhaGetRunning", "UnLhaCheckArchive", "UnLhaSetBackGroundMode",
     "UnlhaGetVersion", "Unlha", "UnLhaSetThreads", "UnLhaSetMemberTap", "UnLhaTestMemory",
     "UnlhaReport"},
    {"UNZIP.DLL", "UnZipGetRunning", "UnZipCheckArchive", "UnZipSetBackGroundMode",
     "UnZipGetVersion", "UnZip", "UnZipSetThreads", "UnZipSetMemberTap", "UnZipTestMemory",
     "UnZipReport"},
    {"UNARJ.DLL", "UnarjGetRunning", "UnarjCheckArchive", "UnarjSetBackGroundMode",
     "UnarjGetVersion", "Unarj", "UnarjSetThreads", "UnarjSetMemberTap", "UnarjTestMemory",
     "UnarjReport"},
    {"CAB.DLL", "CabGetRunning", "CabCheckArchive", "CabSetBackGroundMode", "CabGetVersion", "Cab",
     "CabSetThreads", "CabSetMemberTap", "CabTestMemory", "CabReport"},
}};

// One loaded library. Calls are only valid when loaded() is true.
class Archiver {
  public:
    // Loads the library open at descriptor `file` and resolves all five symbols, and the optional
    // ones it has; false (and nothing loaded) without one of the five, with the reason in `why`
    // when given (the loader's, or the calls missing). The descriptor is the binding's from then
    // on: closed when it holds no library, otherwise never, since the library is known by the
    // descriptor's number and a later one of that number must not pass for it.
    bool load(int file, const ArchiverNames& names, QString* why = nullptr);
    bool loaded() const { return getRunning_ != nullptr; }
    // The descriptor the library was loaded from (-1 when none is loaded).
    int file() const { return file_; }

    int16_t getRunning() const { return getRunning_(); }
    // The path, and the command line that ends in it, reach the library as the name's bytes.
    int16_t checkArchive(const QString& path, int16_t mode) const;
    int16_t setBackGroundMode(int16_t flag) const { return setBackGroundMode_(flag); }
    int16_t getVersion() const { return getVersion_(); }
    // With no report asked for, the output buffer is empty and its size 0, as the window calls it;
    // otherwise the library's report goes to `report`: whole through the library's Report call
    // (of every member's fate with `everyMember`), or as much as the output buffer of Command
    // holds for a library without it.
    int16_t command(const QString& commandLine, QByteArray* report = nullptr,
                    bool everyMember = false) const;
    // Lets a test command use `count` threads, one already running included; false for a
    // library without the call, whose tests go one member after another.
    bool setThreads(int16_t count) const { return setThreads_ && setThreads_(count) > 0; }
    // Whether the library can hand its members to the program and test an archive in memory
    // (member_tap.h); without the two calls its archives' members are not looked into.
    bool canTap() const { return setMemberTap_ && testMemory_; }
    void setMemberTap(const ArcMemberTap* tap) const {
        if (canTap()) setMemberTap_(tap);
    }
    // TestMemory of member_tap.h; only for a library that canTap().
    int16_t testMemory(const uint8_t* data, uint64_t size, int16_t mode, int16_t threads,
                       const ArcMemberTap* tap, char* output, int16_t outputSize) const {
        return testMemory_(data, size, mode, threads, tap, output, outputSize);
    }

  private:
    ArcGetRunning getRunning_ = nullptr;
    ArcCheckArchive checkArchive_ = nullptr;
    ArcSetBackGroundMode setBackGroundMode_ = nullptr;
    ArcGetVersion getVersion_ = nullptr;
    ArcCommand command_ = nullptr;
    ArcSetThreads setThreads_ = nullptr;
    ArcSetMemberTap setMemberTap_ = nullptr;
    ArcTestMemory testMemory_ = nullptr;
    ArcReport report_ = nullptr;
    int file_ = -1;
};

using Archivers = std::array<Archiver, kFormatCount>;
// A descriptor per format, -1 for one without its library.
using LibraryFiles = std::array<int, kFormatCount>;
inline constexpr LibraryFiles kNoLibraryFiles = [] {
    LibraryFiles files{};
    files.fill(-1);
    return files;
}();

// The descriptors the archivers were loaded from, for the workers of a run.
LibraryFiles libraryFiles(const Archivers& archivers);

// The archiver folder: ../lib/tessarine next to the executable's folder, absolute, no trailing "/".
QString SysDir_Get();

// For LZH, ZIP, ARJ and CAB: opens the library in the folder and loads it, sets available and
// version and switches on background mode; a file that is there but cannot be loaded gets its
// reason (loadProblem), which libraryProblems() words for standard error and the about box. What
// is loaded is a sealed copy of the file in memory where the system allows one, so that not even
// the file overwritten in place changes it.
void Dll_Check(Settings& settings, Archivers& archivers, const QString& folder = SysDir_Get());
// The same for a run's worker, told what Dll_Check found at start-up (`available`) and given the
// descriptors it loaded from (`files`): only those libraries are loaded, from those descriptors, so
// one added to the folder since then is not used, and one removed or replaced is still the one
// detected.
void Dll_Bind(Settings& settings, Archivers& archivers, const LibraryFiles& files);

// "UNZIP.DLL: REASON" for each library file Dll_Check found but could not load.
QStringList libraryProblems(const Settings& settings);
