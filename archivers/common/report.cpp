#include "archivers/common/report.h"

#include "archivers/common/report_record.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arc {

namespace {

// The "ok" lines a call's report keeps; the members that pass beyond them are counted, so an
// archive of millions of members costs a report little and its failure always fits behind them.
constexpr size_t kListingBound = 16 * 1024;
// The same for warnings: a nested bomb warns of thousands of archives not looked into.
constexpr size_t kWarningBound = 16 * 1024;

struct State {
    bool active = false;
    bool everyMember = false; // the report of every member's fate
    Failure failure;          // the latest reason recorded
    // The member being tested, by its name as stored.
    std::string rawMember;
    CodePage codePage = CodePage::ShiftJis;
    MemberFacts facts;
    bool inMember = false;
    std::optional<Failure> skipped;     // why the member begun is not tested
    std::optional<Failure> firstDamage; // of every member: the first that failed
    std::string listing;
    uint64_t unlisted = 0; // members passed beyond the listing's bound
    std::string warnings;
    uint64_t unwarned = 0; // warnings beyond their bound
    // A MemberRecord's: the members tested, and the warnings, for the report of its call to list
    // as far as its bound allows.
    bool recording = false;
    std::vector<MemberEntry> entries;
    std::vector<std::string> warned;
};

thread_local State state;

const char kHexDigits[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, uint8_t byte) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

// The code point of one converted character in UTF-8 (iconv gives only valid sequences).
char32_t codePoint(const char* utf8, size_t length) {
    const auto at = [&](size_t i) { return static_cast<uint8_t>(utf8[i]); };
    if (length == 1) return at(0);
    char32_t c = at(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        c = (c << 6) | (at(i) & 0x3F);
    return c;
}

// A character that acts instead of being read: a C1 control, the line and paragraph separators,
// and the format characters that reorder or hide the text around them (the bidirectional
// embeddings, overrides and isolates, the left-to-right, right-to-left and Arabic letter marks).
// C0 controls and DEL are escaped as bytes before conversion.
bool isActing(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// A converted character in UTF-8, as the program shows names: an acting one reads \xNN of its
// code below U+0100, \uNNNN above (upper-case hex), so that no name breaks a line of the report,
// acts on a terminal or shows its end reversed.
void appendShown(std::string& out, const char* utf8, size_t length) {
    const char32_t c = codePoint(utf8, length);
    if (!isActing(c)) {
        out.append(utf8, length);
    } else if (c < 0x100) {
        appendEscaped(out, static_cast<uint8_t>(c));
    } else {
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
        out += escape;
    }
}

std::string codeText(Outcome outcome) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<uint16_t>(resultCode(outcome)));
    return text;
}

// The name field of a member: its report name, cut at a character's start past the bound.
void appendName(std::string& out, std::string_view rawName, CodePage codePage) {
    std::string name = reportName(rawName, codePage);
    if (name.size() > kNameBound) {
        size_t cut = kNameBound;
        while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
        name += "\u2026";
    }
    appendField(out, "name", name);
}

// The reason's fields: its identifier and parameters.
void appendReason(std::string& out, const Failure& failure) {
    if (!failure.reason) return;
    appendField(out, "reason", reasonInfo(*failure.reason).id);
    for (const std::string& param : failure.params)
        appendField(out, "arg", param);
}

// The way down to a failure or warning inside the member (report.h).
void appendInside(std::string& out, const Inside& inside) {
    for (const std::string& format : inside.holds)
        appendField(out, "holds", format);
    for (const std::string& name : inside.inner)
        appendField(out, "inner", name);
}

void appendFacts(std::string& out, const MemberFacts& facts) {
    if (!facts.method.empty()) appendField(out, "method", facts.method);
    if (facts.packed) appendField(out, "packed", std::to_string(*facts.packed));
    if (facts.size) appendField(out, "size", std::to_string(*facts.size));
}

// Lists a member: one that passed as far as the listing's bound allows (every member, when
// asked for, and every one skipped or damaged).
void addListed(const MemberEntry& entry) {
    using Kind = MemberEntry::Kind;
    if (entry.kind == Kind::Sound && !state.everyMember && state.listing.size() >= kListingBound) {
        ++state.unlisted;
        return;
    }
    std::string& out = state.listing;
    out += entry.kind == Kind::Sound ? "ok" : entry.kind == Kind::Skipped ? "skipped" : "damaged";
    appendName(out, entry.rawName, entry.codePage);
    if (entry.kind == Kind::Damaged) out += " code=" + codeText(entry.why.outcome);
    if (entry.kind == Kind::Damaged) appendInside(out, entry.why.inside);
    if (entry.kind != Kind::Sound) appendReason(out, entry.why);
    appendFacts(out, entry.facts);
    out += '\n';
}

// Ends the member with its record: in this thread's report, or a MemberRecord's.
void addEntry(MemberEntry::Kind kind, Failure why) {
    MemberEntry entry{kind, std::move(state.rawMember), state.codePage, std::move(state.facts),
                      std::move(why)};
    if (state.recording)
        state.entries.push_back(std::move(entry));
    else
        addListed(entry);
}

void addWarning(const std::string& line) {
    if (state.warnings.size() < kWarningBound)
        state.warnings += line;
    else
        ++state.unwarned;
}

void record(Outcome outcome, Reason reason, std::vector<std::string> params) {
    state.failure.outcome = outcome;
    state.failure.reason = reason;
    state.failure.params = std::move(params);
    state.failure.inside = {};
    state.failure.inMember = state.inMember;
    if (state.inMember) {
        state.failure.rawMember = state.rawMember;
        state.failure.codePage = state.codePage;
    } else {
        state.failure.rawMember.clear();
    }
}

std::vector<std::string> paramTexts(std::initializer_list<ReasonParam> params) {
    std::vector<std::string> texts;
    texts.reserve(params.size());
    for (const ReasonParam& param : params)
        texts.push_back(param.text());
    return texts;
}

bool recordedFor(Outcome outcome) {
    return state.failure.outcome == outcome && state.failure.reason.has_value();
}

// Whether the bytes are UTF-8 throughout.
bool isUtf8(std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-8", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    bool valid = true;
    while (inLeft > 0 && valid) {
        char out[256];
        char* outPtr = out;
        size_t outLeft = sizeof out;
        valid =
            iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) || errno == E2BIG;
    }
    iconv_close(cd);
    return valid;
}

bool printableAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The name in UTF-8 when it converts whole from the code page.
std::optional<std::string> converted(std::string_view rawName, CodePage codePage) {
    if (codePage == CodePage::Utf8) {
        if (!isUtf8(rawName)) return std::nullopt;
        return std::string(rawName);
    }
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // A byte of Shift-JIS is at most three of UTF-8 (a half-width katakana).
    std::string out(rawName.size() * 3, '\0');
    char* in = const_cast<char*>(rawName.data());
    size_t inLeft = rawName.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const bool whole =
        iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    if (!whole) return std::nullopt;
    out.resize(static_cast<size_t>(outPtr - out.data()));
    return out;
}

} // namespace

ReasonParam hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return ReasonParam(std::string_view(text));
}

Outcome fail(Outcome outcome, Reason reason, std::initializer_list<ReasonParam> params) {
    if (state.active) record(outcome, reason, paramTexts(params));
    return outcome;
}

Outcome failUnlessRecorded(Outcome outcome, Reason reason,
                           std::initializer_list<ReasonParam> params) {
    if (state.active && !recordedFor(outcome)) record(outcome, reason, paramTexts(params));
    return outcome;
}

Outcome failInside(Outcome outcome, Reason reason, std::vector<std::string> params, Inside inside) {
    if (!state.active) return outcome;
    record(outcome, reason, std::move(params));
    state.failure.inside = std::move(inside);
    return outcome;
}

void beginMember(std::string_view rawName, CodePage codePage, MemberFacts facts) {
    if (!state.active) return;
    state.rawMember.assign(rawName);
    state.codePage = codePage;
    state.facts = std::move(facts);
    state.inMember = true;
    state.skipped.reset();
    state.failure = Failure{};
}

void memberPassed() {
    if (!state.active || !state.inMember) return;
    if (state.skipped)
        addEntry(MemberEntry::Kind::Skipped, std::move(*state.skipped));
    else
        addEntry(MemberEntry::Kind::Sound, {});
    endMember();
}

void endMember() {
    state.inMember = false;
    state.rawMember.clear();
    state.facts = {};
    state.skipped.reset();
}

bool everyMemberWanted() {
    return state.active && state.everyMember;
}

void memberSkipped(Reason reason, std::vector<std::string> params) {
    if (!state.active || !state.inMember) return;
    state.skipped = Failure{Outcome::Ok, reason, std::move(params), false, {}, state.codePage};
}

void memberDamaged(Outcome outcome) {
    if (!state.active) return;
    Failure why = recordedFor(outcome) ? state.failure : Failure{};
    why.outcome = outcome;
    if (!state.inMember) {
        if (!state.firstDamage) state.firstDamage = std::move(why);
        state.failure = Failure{};
        return;
    }
    why.inMember = true;
    why.rawMember = state.rawMember;
    why.codePage = state.codePage;
    if (!state.firstDamage) state.firstDamage = why;
    addEntry(MemberEntry::Kind::Damaged, std::move(why));
    state.failure = Failure{};
    endMember();
}

Outcome walkEnded(Outcome outcome) {
    if (!state.active || !state.everyMember) return outcome;
    if (outcome != Outcome::Ok) {
        state.listing += "unreached code=" + codeText(outcome);
        if (recordedFor(outcome)) {
            appendReason(state.listing, state.failure);
            if (state.failure.inMember)
                appendName(state.listing, state.failure.rawMember, state.failure.codePage);
            appendInside(state.listing, state.failure.inside);
        }
        state.listing += '\n';
    }
    if (!state.firstDamage) return outcome;
    state.failure = *state.firstDamage;
    return state.firstDamage->outcome;
}

void warnMember(Reason reason, std::vector<std::string> params, const Inside& inside) {
    if (!state.active) return;
    std::string line = "warning";
    if (state.inMember) appendName(line, state.rawMember, state.codePage);
    appendInside(line, inside);
    Failure why;
    why.reason = reason;
    why.params = std::move(params);
    appendReason(line, why);
    line += '\n';
    if (state.recording)
        state.warned.push_back(std::move(line));
    else
        addWarning(line);
}

std::string reportName(std::string_view rawName, CodePage codePage) {
    // Printable ASCII reads the same in each code page; setting up a conversion for it cost more
    // than the test of a small member.
    if (printableAscii(rawName)) return std::string(rawName);
    if (codePage == CodePage::UnixOrDos)
        codePage = isUtf8(rawName) ? CodePage::Utf8 : CodePage::ShiftJis;
    if (std::optional<std::string> name = converted(rawName, codePage)) return *name;
    // A name the archive's code page does not read may still be UTF-8 (written by a tool that
    // did not mark it); otherwise only its bytes can say which member it is.
    return std::string(rawName);
}

std::string displayName(std::string_view rawName, CodePage codePage) {
    if (printableAscii(rawName)) return std::string(rawName);
    if (codePage == CodePage::UnixOrDos)
        codePage = isUtf8(rawName) ? CodePage::Utf8 : CodePage::ShiftJis;
    std::string out;
    iconv_t cd = iconv_open("UTF-8", codePage == CodePage::ShiftJis ? "CP932" : "UTF-8");
    const bool canConvert = cd != reinterpret_cast<iconv_t>(-1);
    size_t pos = 0;
    while (pos < rawName.size()) {
        const auto byte = static_cast<uint8_t>(rawName[pos]);
        // Control characters would break the report's lines; they are shown as bytes too.
        if (byte < 0x20 || byte == 0x7F || !canConvert) {
            appendEscaped(out, byte);
            ++pos;
            continue;
        }
        // One character at a time (at most two bytes of Shift-JIS, four of UTF-8), so a byte that
        // does not convert costs only itself.
        size_t taken = 0;
        char convertedChar[8];
        for (size_t len = 1; len <= 4 && pos + len <= rawName.size() && taken == 0; ++len) {
            char* in = const_cast<char*>(rawName.data() + pos);
            size_t inLeft = len;
            char* outPtr = convertedChar;
            size_t outLeft = sizeof convertedChar;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                inLeft == 0) {
                appendShown(out, convertedChar, static_cast<size_t>(outPtr - convertedChar));
                taken = len;
            }
        }
        if (taken == 0) {
            appendEscaped(out, byte);
            taken = 1;
        }
        pos += taken;
    }
    if (canConvert) iconv_close(cd);
    return out;
}

ReportScope::ReportScope(bool everyMember) : active_(!state.active) {
    if (active_) {
        state = State{};
        state.active = true;
        state.everyMember = everyMember;
    }
}

ReportScope::~ReportScope() {
    if (active_) state = State{};
}

std::string ReportScope::reason(Outcome outcome) const {
    if (!state.active || !recordedFor(outcome)) return {};
    const Failure& f = state.failure;
    const ShownText shown = [](const std::string& param) {
        return displayName(param, CodePage::ShiftJis);
    };
    const std::string why = insideText(f.inside.holds, f.inside.inner, shown) +
                            reasonText(reasonInfo(*f.reason).id, f.params, shown);
    return f.inMember ? "member \"" + displayName(f.rawMember, f.codePage) + "\": " + why : why;
}

namespace {

std::string reportText(Outcome outcome) {
    std::string report = state.listing;
    if (state.unlisted > 0) report += "more sound=" + std::to_string(state.unlisted) + "\n";
    report += state.warnings;
    if (state.unwarned > 0) report += "more warnings=" + std::to_string(state.unwarned) + "\n";
    if (outcome == Outcome::Ok) return report;
    report += "fail code=" + codeText(outcome);
    if (recordedFor(outcome)) {
        const Failure& f = state.failure;
        appendReason(report, f);
        if (f.inMember) appendName(report, f.rawMember, f.codePage);
        appendInside(report, f.inside);
    }
    report += '\n';
    return report;
}

} // namespace

std::string ReportScope::text(Outcome outcome) const {
    return reportText(outcome);
}

struct NestedReportScope::Saved {
    State state;
};

NestedReportScope::NestedReportScope() : saved_(new Saved{std::move(state)}) {
    state = State{};
    state.active = true;
}

NestedReportScope::~NestedReportScope() {
    state = std::move(saved_->state);
    delete saved_;
}

std::string NestedReportScope::text(Outcome outcome) const {
    return reportText(outcome);
}

Failure lastFailure() {
    return state.failure;
}

Outcome failAgain(const Failure& failure, Outcome outcome) {
    if (state.active && failure.reason) {
        record(outcome, *failure.reason, failure.params);
        state.failure.inside = failure.inside;
    }
    return outcome;
}

bool reportWanted() {
    return state.active;
}

void MemberRecord::start(bool wanted, bool everyMember) {
    recorded_ = wanted;
    if (!wanted) return;
    state = State{};
    state.active = true;
    state.everyMember = everyMember;
    state.recording = true;
}

void MemberRecord::stop() {
    if (!recorded_) return;
    failure_ = std::move(state.failure);
    rawMember_ = std::move(state.rawMember);
    codePage_ = state.codePage;
    inMember_ = state.inMember;
    entries_ = std::move(state.entries);
    firstDamage_ = std::move(state.firstDamage);
    warnings_ = std::move(state.warned);
    state = State{};
}

void MemberRecord::addListing() const {
    if (!state.active || !recorded_) return;
    for (const MemberEntry& entry : entries_)
        addListed(entry);
    for (const std::string& line : warnings_)
        addWarning(line);
    if (firstDamage_ && !state.firstDamage) state.firstDamage = firstDamage_;
}

void MemberRecord::adopt() const {
    if (!state.active || !recorded_) return;
    addListing();
    state.failure = failure_;
    state.rawMember = rawMember_;
    state.codePage = codePage_;
    state.inMember = inMember_;
}

ReasonKeeper::ReasonKeeper() : saved_(state.failure) {}

ReasonKeeper::~ReasonKeeper() {
    if (!committed_) state.failure = std::move(saved_);
}

} // namespace arc
