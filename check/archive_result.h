#pragma once
// What a run came to for one archive, as the reports of tessarine-check (--format tsv, json), the
// window's detail of a failure and its saved report give it. The run makes one for every entry of
// its list, in list order, the entries it never checked included.

#include "app/settings.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

enum class ArchiveVerdict {
    Passed,    // the result line says sound
    Skipped,   // passed, but the library skipped some files
    Failed,    // the result line says what is wrong (moved to the output folder or not)
    Unchecked, // the run was stopped before it got to the archive
    Off        // not checked: its format or variant is switched off (the window counts it failed)
};

// What became of one member, when every member's fate was asked for (tessarine-check --members).
enum class MemberFate {
    Sound,
    Damaged,  // tested and found wrong
    Skipped,  // not tested: encrypted, or stored with a method the library does not decode
    Unreached // the walk over the archive could not go on here: nothing after it was tested
};

struct MemberResult {
    MemberFate fate = MemberFate::Sound;
    // The name decoded from the archive's code page, or its stored bytes (carried as a file name
    // is, util/file_name.h) where it does not decode; none for a place the walk stopped at
    // before it read a name.
    std::optional<QString> name;
    std::optional<int16_t> code; // the result code its failure gives; none when sound or skipped
    QString reasonId;            // why it failed or was skipped (archivers/common/reasons.h)
    QStringList reasonParams;
    QString reason; // the same in English
    QString method;
    std::optional<uint64_t> packed; // its sizes, where the library said them
    std::optional<uint64_t> size;

    bool operator==(const MemberResult&) const = default;
};

struct ArchiveResult {
    QString path;                 // the full path as checked, where a moved archive came from
    std::optional<Format> format; // the library that checked it; none: no library did
    int16_t depth = 1;
    ArchiveVerdict verdict = ArchiveVerdict::Unchecked;
    std::optional<int16_t> code;   // the result code; none: unchecked
    QString result;                // the result line, without its indent
    QString member;                // from the library's report: the member that failed, if any
    QString reason;                // and why the check failed, in English, if it said
    QString movedTo;               // the path in the output folder; empty when not moved
    std::optional<double> seconds; // the check's time in its worker; none: unchecked
    // The file the check read: its size and modification time, in nanoseconds since the epoch;
    // none when it was not checked, could not be examined or changed during its check.
    std::optional<uint64_t> size;
    std::optional<int64_t> modifiedNs;
    QString checkedAt;  // when the check ended, UTC, ISO 8601 to the millisecond; empty: unchecked
    bool known = false; // taken from an earlier run's report (--known), not checked again
    // Where the failure lay in archives inside the archive: below `member`, the members of each
    // archive inside, outermost first (the failing one last, where a member failed); empty for a
    // failure of the archive itself.
    QStringList inside = {};
    QString reasonId;         // the reason's identifier (archivers/common/reasons.h)
    QStringList reasonParams; // and its parameters
    // Every member's fate, in archive order, when it was asked for; none otherwise.
    std::optional<std::vector<MemberResult>> members;

    bool operator==(const ArchiveResult&) const = default;
};

// The failed member and the reason of a library report: its "fail" record (check/library_report.h),
// the member by its name, the reason by its identifier and parameters and in English. A failure
// inside an archive the member holds gives the way down to it in fields of its own (inner=,
// holds=), so `inside` lists the members below the member whatever their names hold; an archive
// inside that failed in itself (its header, not a member) keeps the words in the reason
// ("holds LZH: header at ..."). Empty when the report tells no failure.
struct ReportFailure {
    QString member;
    QString reason; // in English
    QString reasonId;
    QStringList reasonParams;
    QStringList inside = {};
    bool nested = false; // the failure lies inside an archive the member holds
};
ReportFailure reportFailure(const QByteArray& report);

// The failed member as the reports give it: the member, or for a failure inside an archive inside
// the archive the path down to it, "disk1/game.lzh -> MAIN.EXE".
QString memberPath(const ArchiveResult& result);

// The verdict of a checked archive from its result code.
ArchiveVerdict verdictOf(int16_t code);

// "lzh", "zip", "arj", "cab", or "none".
QString formatName(std::optional<Format> format);
// "passed", "skipped", "failed", "unchecked", "off".
QString verdictName(ArchiveVerdict verdict);
// "sound", "damaged", "skipped", "unreached".
QString fateName(MemberFate fate);
