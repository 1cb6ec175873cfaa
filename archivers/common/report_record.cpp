/*
 * Turns report records into text and back. Writing percent-encodes each value, so the space
 * between fields and the newline between records can't occur inside one; reading can therefore
 * split on those bytes first and decode afterwards. For a person, each line is parsed into a
 * record, the way down and the reason are worded from its fields, and the kind word picks the
 * sentence. Text taken from fields passes through the caller's ShownText before it is joined in,
 * because decoding may bring back control characters.
 */
#include "archivers/common/report_record.h"

#include "archivers/common/reasons.h"

#include <algorithm>

namespace arc {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Gives -1 for anything but 0-9 and A-F. Lower case is refused too, which matches appendField, as
// it writes upper case only.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view value) {
    std::string bytes;
    bytes.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie inside the value: in "%41" at i = 0, index 2 is below size 3, while
        // "%4" fails the test. An incomplete or invalid escape is kept as literal text.
        const int high = value[i] == '%' && i + 2 < value.size() ? hexDigit(value[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(value[i + 2]) : -1;
        if (low >= 0) {
            // For "%2F", high is 2 and low is 15, giving 0x2F.
            bytes += static_cast<char>(high << 4 | low);
            i += 2;
        } else {
            bytes += value[i];
        }
    }
    return bytes;
}

} // namespace

void appendField(std::string& record, std::string_view key, std::string_view value) {
    record += ' ';
    record += key;
    record += '=';
    for (const char c : value) {
        // Where char is signed, a byte such as 0x83 would be negative, and the shift below would
        // index outside kHexDigits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            record += c;
        } else {
            record += '%';
            record += kHexDigits[byte >> 4];
            record += kHexDigits[byte & 0xF];
        }
    }
}

std::optional<std::string> ReportRecord::value(std::string_view key) const {
    for (const auto& [k, v] : fields)
        if (k == key) return v;
    return std::nullopt;
}

std::vector<std::string> ReportRecord::values(std::string_view key) const {
    std::vector<std::string> all;
    for (const auto& [k, v] : fields)
        if (k == key) all.push_back(v);
    return all;
}

ReportRecord readRecord(std::string_view line) {
    ReportRecord record;
    size_t end = line.find(' ');
    record.kind = line.substr(0, end);
    while (end != std::string_view::npos) {
        const size_t start = end + 1;
        end = line.find(' ', start);
        // The last field has no space after it, so npos is passed on as the length and takes the
        // rest of the line.
        const std::string_view field = line.substr(start, end == line.npos ? end : end - start);
        const size_t eq = field.find('=');
        if (eq == 0 || eq == std::string_view::npos) continue;
        // Only the first "=" separates; later ones stay in the value, since appendField doesn't
        // encode them.
        record.fields.emplace_back(field.substr(0, eq), percentDecoded(field.substr(eq + 1)));
    }
    return record;
}

std::string reasonText(const std::string& id, const std::vector<std::string>& params,
                       const ShownText& shown) {
    if (id.empty()) return "no reason recorded";
    std::vector<std::string> shownParams;
    for (const std::string& param : params)
        shownParams.push_back(shown(param));
    if (const std::optional<Reason> reason = reasonOf(id)) return englishText(*reason, shownParams);
    // A library that knows more reasons than this program: its identifier and parameters.
    std::string text = shown(id);
    for (const std::string& param : shownParams)
        text += " " + param;
    return text;
}

std::string insideText(const std::vector<std::string>& holds, const std::vector<std::string>& inner,
                       const ShownText& shown) {
    std::string text;
    for (size_t level = 0; level < holds.size(); ++level) {
        text += "holds " + shown(holds[level]) + ": ";
        // An archive that failed in itself has no inner member, so holds may be one longer than
        // inner.
        if (level < inner.size()) text += "member \"" + shown(inner[level]) + "\": ";
    }
    return text;
}

std::vector<std::string> readableLines(std::string_view report, const ShownText& shown) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < report.size();) {
        // Without a final newline, find gives npos and min cuts it to the size; start then passes
        // the end and the loop stops.
        const size_t end = std::min(report.find('\n', start), report.size());
        const ReportRecord r = readRecord(report.substr(start, end - start));
        start = end + 1;
        const std::optional<std::string> name = r.value("name");
        const std::string why = insideText(r.values("holds"), r.values("inner"), shown) +
                                reasonText(r.value("reason").value_or(""), r.values("arg"), shown);
        const std::string member = name ? "member \"" + shown(*name) + "\": " : "";
        // A kind not named in this chain, including that of an empty line, adds no line. "more" is
        // tested with its warnings field first, as the plain test would also match it.
        if (r.kind == "ok")
            lines.push_back("ok " + shown(name.value_or("")));
        else if (r.kind == "skipped" || r.kind == "damaged")
            lines.push_back(r.kind + " " + shown(name.value_or("")) + ": " + why);
        else if (r.kind == "unreached")
            lines.push_back("not reached: " + member + why);
        else if (r.kind == "warning")
            lines.push_back("warning: " + member + why);
        else if (r.kind == "more" && r.value("warnings"))
            lines.push_back("(" + shown(*r.value("warnings")) + " more warnings)");
        else if (r.kind == "more")
            lines.push_back("(" + shown(r.value("sound").value_or("")) + " more members sound)");
        else if (r.kind == "fail")
            lines.push_back(shown(r.value("code").value_or("")) + ": " + member + why);
    }
    return lines;
}

} // namespace arc
