#pragma once
// Why a check failed, and which members it tested: the library's report. Every place that decides
// a failing outcome records its reason where it decides it (`return fail(Outcome::..., "...")`),
// without a report being passed down to it: a call of the library that wants a report opens a
// ReportScope, which collects for that call and thread alone. Outside a scope nothing is kept.

#include "archivers/common/outcome.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arc {

// The code page member names are written in; the report shows them in UTF-8.
enum class CodePage : uint8_t {
    ShiftJis,  // MS-DOS and Windows in Japan (code page 932)
    Utf8,      // names the archive marks as UTF-8
    UnixOrDos, // written on Unix: UTF-8 where the name is UTF-8, Shift-JIS otherwise
};

// A 64-bit offset or size as the argument of a "%llu".
inline unsigned long long llu(uint64_t value) {
    return value;
}

// Records `reason` (printf-style) as the reason for `outcome` and returns the outcome. The
// latest reason recorded is the one reported, so a check that goes past a failure it only
// probed (a candidate header in a self-extractor's stub) keeps it from the report with
// ReasonKeeper.
Outcome fail(Outcome outcome, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The same, but only where no reason for `outcome` was recorded since the member began: for a
// caller that adds a general reason to a failure its callee may have explained better.
Outcome failUnlessRecorded(Outcome outcome, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The member now being tested, named by the bytes of its header: failures recorded from here
// on name it, and memberPassed() lists it as sound.
void beginMember(std::string_view rawName, CodePage codePage);
void memberPassed();
// Ends the member without listing it (skipped members are counted, not tested).
void endMember();
// A warning about the member now being tested (something in it was not looked into, and why):
// the report says "warning: member "NAME": note" for it, whatever becomes of the member.
void warnMember(std::string_view note);

// A member name in UTF-8: bytes that do not convert from the code page are written as \xNN, and
// control characters (C0, DEL and C1) as \xNN of their code, the line and paragraph separators
// and the bidirectional and invisible format characters (U+202A-U+202E, U+2066-U+2069, U+200E,
// U+200F, U+061C) as \uNNNN: the form the program's displayName (util/file_name.h) shows names in.
std::string displayName(std::string_view rawName, CodePage codePage);

// Collects the report of one call on this thread. Scopes do not nest: an inner one is ignored.
class ReportScope {
  public:
    ReportScope();
    ~ReportScope();
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;

    // The reason recorded for `outcome`; empty when the latest reason was recorded for another
    // outcome or none was recorded.
    std::string reason(Outcome outcome) const;
    // The report of a call that ended with `outcome`: a line per sound member (up to 16 KiB of
    // them, then how many more), the warnings (up to 16 KiB of them, then how many more), then
    // for a failure the failing member and why.
    std::string text(Outcome outcome) const;

  private:
    bool active_;
};

// Whether this thread collects a report now.
bool reportWanted();

// One member's part of a report, recorded on a thread of its own (a MemberPool's) and added to
// the report of the thread that asked for the test, in archive order.
class MemberRecord {
  public:
    // Records on this thread, which collects no report of its own, from now until stop(); only
    // when `wanted`.
    void start(bool wanted);
    void stop();
    // Adds the member's listing line to this thread's report.
    void addListing() const;
    // Makes this thread's report what it would be had the member been tested here last: its
    // listing line, and its outcome, reason and name.
    void adopt() const;

  private:
    bool recorded_ = false;
    Outcome outcome_ = Outcome::Ok;
    std::string reason_;
    std::string rawMember_;
    CodePage codePage_ = CodePage::ShiftJis;
    bool inMember_ = false;
    std::vector<std::pair<std::string, CodePage>> passed_; // their names as stored
    std::vector<std::string> warnings_;                    // their lines
};

// A report of its own for a call made while this thread is collecting one (a test of an archive
// inside the member this thread is testing): what this thread had collected is put aside until
// the scope ends. Outside a report nothing is collected.
class NestedReportScope {
  public:
    NestedReportScope();
    ~NestedReportScope();
    NestedReportScope(const NestedReportScope&) = delete;
    NestedReportScope& operator=(const NestedReportScope&) = delete;
    std::string text(Outcome outcome) const;

  private:
    struct Saved;
    Saved* saved_;
};

// Keeps the reason recorded before it was made, unless commit() is called: for checks whose
// failure is not the call's outcome.
class ReasonKeeper {
  public:
    ReasonKeeper();
    ~ReasonKeeper();
    ReasonKeeper(const ReasonKeeper&) = delete;
    ReasonKeeper& operator=(const ReasonKeeper&) = delete;
    void commit() { committed_ = true; }

  private:
    Outcome outcome_;
    std::string reason_;
    bool committed_ = false;
};

} // namespace arc
