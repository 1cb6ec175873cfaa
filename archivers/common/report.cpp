#include "archivers/common/report.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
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
    Outcome outcome = Outcome::Ok;
    std::string reason;
    // The member being tested: its name as stored, and shown (made only once the report needs
    // it: converting every name of a large archive would cost more than testing it).
    std::string rawMember;
    CodePage codePage = CodePage::ShiftJis;
    std::string member;
    bool named = false;
    bool inMember = false;
    std::string listing;
    uint64_t unlisted = 0; // members passed beyond the listing's bound
    std::string warnings;
    uint64_t unwarned = 0; // warnings beyond their bound
    // A MemberRecord's: the members passed, by their names as stored, for the report of its call
    // to list (and convert) as far as its bound allows.
    bool recording = false;
    std::vector<std::pair<std::string, CodePage>> passed;
    std::vector<std::string> warned;
};

thread_local State state;

void appendEscaped(std::string& out, uint8_t byte) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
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

const std::string& memberName() {
    if (!state.named) {
        state.member = displayName(state.rawMember, state.codePage);
        state.named = true;
    }
    return state.member;
}

// Lists a member that passed, as far as the listing's bound allows.
void addListed(std::string_view rawName, CodePage codePage) {
    if (state.listing.size() < kListingBound)
        state.listing += "ok " + displayName(rawName, codePage) + "\n";
    else
        ++state.unlisted;
}

void addWarning(const std::string& line) {
    if (state.warnings.size() < kWarningBound)
        state.warnings += line;
    else
        ++state.unwarned;
}

void record(Outcome outcome, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    state.outcome = outcome;
    state.reason = state.inMember ? "member \"" + memberName() + "\": " + text : text;
}

} // namespace

Outcome fail(Outcome outcome, const char* format, ...) {
    if (!state.active) return outcome;
    va_list args;
    va_start(args, format);
    record(outcome, format, args);
    va_end(args);
    return outcome;
}

Outcome failUnlessRecorded(Outcome outcome, const char* format, ...) {
    if (!state.active || (state.outcome == outcome && !state.reason.empty())) return outcome;
    va_list args;
    va_start(args, format);
    record(outcome, format, args);
    va_end(args);
    return outcome;
}

void beginMember(std::string_view rawName, CodePage codePage) {
    if (!state.active) return;
    state.rawMember.assign(rawName);
    state.codePage = codePage;
    state.named = false;
    state.inMember = true;
    state.outcome = Outcome::Ok;
    state.reason.clear();
}

void memberPassed() {
    if (!state.active || !state.inMember) return;
    if (state.recording)
        state.passed.emplace_back(state.rawMember, state.codePage);
    else
        addListed(state.rawMember, state.codePage);
    endMember();
}

void endMember() {
    state.inMember = false;
    state.rawMember.clear();
    state.member.clear();
    state.named = false;
}

void warnMember(std::string_view note) {
    if (!state.active) return;
    std::string line = "warning: ";
    if (state.inMember) line += "member \"" + memberName() + "\": ";
    line.append(note);
    line += '\n';
    if (state.recording)
        state.warned.push_back(std::move(line));
    else
        addWarning(line);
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

std::string displayName(std::string_view rawName, CodePage codePage) {
    // Printable ASCII reads the same in each code page; setting up a conversion for it cost more
    // than the test of a small member.
    if (std::all_of(rawName.begin(), rawName.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return std::string(rawName);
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
        char converted[8];
        for (size_t len = 1; len <= 4 && pos + len <= rawName.size() && taken == 0; ++len) {
            char* in = const_cast<char*>(rawName.data() + pos);
            size_t inLeft = len;
            char* outPtr = converted;
            size_t outLeft = sizeof converted;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                inLeft == 0) {
                appendShown(out, converted, static_cast<size_t>(outPtr - converted));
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

ReportScope::ReportScope() : active_(!state.active) {
    if (active_) {
        state = State{};
        state.active = true;
    }
}

ReportScope::~ReportScope() {
    if (active_) state = State{};
}

std::string ReportScope::reason(Outcome outcome) const {
    return state.active && state.outcome == outcome ? state.reason : std::string();
}

namespace {

std::string reportText(Outcome outcome) {
    std::string report = state.listing;
    if (state.unlisted > 0)
        report += "(" + std::to_string(state.unlisted) + " more members sound)\n";
    report += state.warnings;
    if (state.unwarned > 0) report += "(" + std::to_string(state.unwarned) + " more warnings)\n";
    if (outcome == Outcome::Ok) return report;
    const std::string why = state.active && state.outcome == outcome ? state.reason : std::string();
    report += codeText(outcome) + ": " + (why.empty() ? "no reason recorded" : why) + "\n";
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

bool reportWanted() {
    return state.active;
}

void MemberRecord::start(bool wanted) {
    recorded_ = wanted;
    if (!wanted) return;
    state = State{};
    state.active = true;
    state.recording = true;
}

void MemberRecord::stop() {
    if (!recorded_) return;
    outcome_ = state.outcome;
    reason_ = std::move(state.reason);
    rawMember_ = std::move(state.rawMember);
    codePage_ = state.codePage;
    inMember_ = state.inMember;
    passed_ = std::move(state.passed);
    warnings_ = std::move(state.warned);
    state = State{};
}

void MemberRecord::addListing() const {
    if (!state.active || !recorded_) return;
    for (const auto& [rawName, codePage] : passed_)
        addListed(rawName, codePage);
    for (const std::string& line : warnings_)
        addWarning(line);
}

void MemberRecord::adopt() const {
    if (!state.active || !recorded_) return;
    addListing();
    state.outcome = outcome_;
    state.reason = reason_;
    state.rawMember = rawMember_;
    state.codePage = codePage_;
    state.member.clear();
    state.named = false;
    state.inMember = inMember_;
}

ReasonKeeper::ReasonKeeper() : outcome_(state.outcome), reason_(state.reason) {}

ReasonKeeper::~ReasonKeeper() {
    if (committed_) return;
    state.outcome = outcome_;
    state.reason = std::move(reason_);
}

} // namespace arc
