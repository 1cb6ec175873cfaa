#pragma once
// Why a check failed, and which members it tested: the library's report. Every place that decides
// a failing outcome records its reason where it decides it (`return fail(Outcome::..., Reason::...,
// {params})`), without a report being passed down to it: a call of the library that wants a
// report opens a ReportScope, which collects for that call and thread alone. Outside a scope
// nothing is kept.
//
// The report is for the program to read, never shown as it is: one record a line, a kind word
// and then fields " key=value", each value percent-encoded (every byte outside 0x21-0x7E, and
// "%", is %XX), so that no name or parameter can break a line or pass for another field.
//   ok        name= [method= packed= size=]            a member that passed
//   skipped   name= reason= [arg=]... [method= ...]    a member not tested (every member asked for)
//   damaged   name= code= [reason= arg=...] [...]      a member that failed (every member)
//   unreached code= [reason= arg=...] [name=]          the walk stopped: nothing after it was
//                                                       tested (every member asked for)
//   warning   reason= [arg=]... [name=]                something not looked into (nested archives)
// A failure or a warning inside an archive inside a member (fail, damaged, unreached, warning)
// gives the way down to it beside name=, the member: holds=LZH|ZIP|ARJ|CAB for each archive on
// the way, outermost first, and inner= for each member of one of them, the same order; a holds=
// without its inner= is an archive that failed in itself, not in a member.
//   more      sound=N | warnings=N                     records beyond the listing's bound
//   fail      code=0xNNNN [reason= [arg=]...] [name=]  the last line: why the call failed
// A name is the member's name decoded from its code page, in UTF-8, or the bytes stored in the
// archive when neither its code page nor UTF-8 reads them; one over kNameBound bytes is cut and
// ends in "…". The reasons and their parameters are in reasons.h.

#include "archivers/common/outcome.h"
#include "archivers/common/reasons.h"
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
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

// The longest name a report writes whole: more than any file system takes for a path.
constexpr size_t kNameBound = 4096;

// One parameter of a reason, as the report writes it: a number in decimal, or a text (a method's
// name, a system error), whatever bytes it holds.
class ReasonParam {
  public:
    template <std::integral T>
    requires(!std::same_as<T, bool>) ReasonParam(T value) : text_(std::to_string(value)) {}
    ReasonParam(const char* text) : text_(text) {}
    ReasonParam(std::string_view text) : text_(text) {}
    ReasonParam(const std::string& text) : text_(text) {}
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// `value` in upper-case hexadecimal, at least `digits` digits: a CRC or a field of flags.
ReasonParam hex(uint64_t value, int digits);

// Records `reason` with its parameters as the reason for `outcome` and returns the outcome. The
// latest reason recorded is the one reported, so a check that goes past a failure it only
// probed (a candidate header in a self-extractor's stub) keeps it from the report with
// ReasonKeeper.
Outcome fail(Outcome outcome, Reason reason, std::initializer_list<ReasonParam> params = {});

// The same, but only where no reason for `outcome` was recorded since the member began: for a
// caller that adds a general reason to a failure its callee may have explained better.
Outcome failUnlessRecorded(Outcome outcome, Reason reason,
                           std::initializer_list<ReasonParam> params = {});

// The way from the member now being tested down to a failure or a warning inside it: the format
// of each archive on the way (LZH, ZIP, ARJ, CAB), and the member of each, in the report's form
// of names; one format more than members where an archive failed in itself.
struct Inside {
    std::vector<std::string> holds;
    std::vector<std::string> inner;
};

// What a report says of a member beside its name.
struct MemberFacts {
    std::string method; // as the archive names it: "-lh5-", or the number of a ZIP or ARJ method
    std::optional<uint64_t> packed;
    std::optional<uint64_t> size;
};

// The member now being tested, named by the bytes of its header: failures recorded from here
// on name it, and memberPassed() lists it as sound.
void beginMember(std::string_view rawName, CodePage codePage, MemberFacts facts = {});
void memberPassed();
// Ends the member without listing it (skipped members are counted, not tested).
void endMember();
// A warning about the member now being tested (something in it was not looked into, and why):
// the report gives it a record, "warning name=NAME reason=ID arg=...", whatever becomes of the
// member.
void warnMember(Reason reason, std::vector<std::string> params, const Inside& inside = {});
// A failure inside the member now being tested, `inside` the way down to it.
Outcome failInside(Outcome outcome, Reason reason, std::vector<std::string> params, Inside inside);

// Whether this thread's report gives every member's fate: the test goes on past a damaged
// member wherever the walk over the archive can, and lists each member.
bool everyMemberWanted();
// In a report of every member: the member now begun is not tested (encrypted, a method not
// decoded); memberPassed() lists it as skipped, with why.
void memberSkipped(Reason reason, std::vector<std::string> params = {});
// In a report of every member: the member now being tested failed with `outcome`. It is listed
// as damaged with its reason, and the first member that failed is kept for the call's outcome.
// A failure outside any member (a cabinet's folder past its last file) is listed as nothing, but
// is kept as the first failure all the same.
void memberDamaged(Outcome outcome);
// In a report of every member: the walk over the archive stopped with `outcome` (a header it
// cannot read past); listed as where nothing more was reached. Then the outcome of the call: the
// first member that failed, whose reason the report ends with, or else `outcome`.
Outcome walkEnded(Outcome outcome);

// A member name in UTF-8: bytes that do not convert from the code page are written as \xNN, and
// control characters (C0, DEL and C1) as \xNN of their code, the line and paragraph separators
// and the bidirectional and invisible format characters (U+202A-U+202E, U+2066-U+2069, U+200E,
// U+200F, U+061C) as \uNNNN: the form the program's displayName (util/file_name.h) shows names in.
std::string displayName(std::string_view rawName, CodePage codePage);

// The name a report gives a member: decoded from its code page into UTF-8, or its bytes as
// stored where neither the code page nor UTF-8 reads them; not escaped.
std::string reportName(std::string_view rawName, CodePage codePage);

// Collects the report of one call on this thread. Scopes do not nest: an inner one is ignored.
class ReportScope {
  public:
    // `everyMember`: the report of every member's fate (everyMemberWanted()).
    explicit ReportScope(bool everyMember = false);
    ~ReportScope();
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;

    // The reason recorded for `outcome` in English, `member "NAME": ` in front of it inside a
    // member; empty when the latest reason was recorded for another outcome or none was
    // recorded. For the libraries' own tests: the report carries the identifier.
    std::string reason(Outcome outcome) const;
    // The report of a call that ended with `outcome`: a record per sound member (up to 16 KiB of
    // them, then how many more), the warnings (up to 16 KiB of them, then how many more), then
    // for a failure the "fail" record.
    std::string text(Outcome outcome) const;

  private:
    bool active_;
};

// Whether this thread collects a report now.
bool reportWanted();

// A reason recorded: its outcome, its identifier and parameters, and the member it was recorded
// in, if any.
struct Failure {
    Outcome outcome = Outcome::Ok;
    std::optional<Reason> reason;
    std::vector<std::string> params;
    bool inMember = false;
    std::string rawMember;
    CodePage codePage = CodePage::ShiftJis;
    Inside inside = {}; // where the member holds an archive the failure lies in
};

// A member tested, kept by its name as stored until its record is written: converting every
// name of a large archive would cost more than testing it.
struct MemberEntry {
    enum class Kind : uint8_t { Sound, Skipped, Damaged } kind = Kind::Sound;
    std::string rawName;
    CodePage codePage = CodePage::ShiftJis;
    MemberFacts facts;
    Failure why; // skipped or damaged: the reason
};

// The latest reason recorded on this thread, and the same recorded again (on the thread that
// tests a member whose failure the walk found): so that the report names the member.
Failure lastFailure();
Outcome failAgain(const Failure& failure, Outcome outcome);

// One member's part of a report, recorded on a thread of its own (a MemberPool's) and added to
// the report of the thread that asked for the test, in archive order.
class MemberRecord {
  public:
    // Records on this thread, which collects no report of its own, from now until stop(); only
    // when `wanted`, of every member with `everyMember`.
    void start(bool wanted, bool everyMember);
    void stop();
    // Adds the members' records to this thread's report (and, of every member, its first
    // failure where that report has none yet).
    void addListing() const;
    // Makes this thread's report what it would be had the member been tested here last: its
    // listing line, and its outcome, reason and name.
    void adopt() const;

  private:
    bool recorded_ = false;
    Failure failure_;
    // The member being tested when it stopped (one that threw), which later failures name.
    std::string rawMember_;
    CodePage codePage_ = CodePage::ShiftJis;
    bool inMember_ = false;
    std::vector<MemberEntry> entries_; // the members tested, by their names as stored
    std::optional<Failure> firstDamage_;
    std::vector<std::string> warnings_; // their records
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
    Failure saved_;
    bool committed_ = false;
};

} // namespace arc
