#pragma once
// One line of a library's report (report.h): a kind word and its fields, each value
// percent-encoded. The libraries write records with appendField; the program and the tests read
// them back with readRecord, and make the English a person reads of them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arc {

// Appends " key=value", every byte of the value outside 0x21-0x7E, and "%", as %XX.
void appendField(std::string& record, std::string_view key, std::string_view value);

struct ReportRecord {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> fields; // in order, values decoded

    // The first value of `key`, or nothing.
    std::optional<std::string> value(std::string_view key) const;
    // Every value of `key`, in order (a reason's parameters are "arg" fields).
    std::vector<std::string> values(std::string_view key) const;
};

// The record of one line (without its newline); a field without "=" is passed over.
ReportRecord readRecord(std::string_view line);

// A name or a parameter as a person may read it (no control character, no line break).
using ShownText = std::function<std::string(const std::string&)>;

// The English text of a reason identifier with its parameters shown; "no reason recorded" for an
// empty one, the identifier and the parameters for one this build does not know.
std::string reasonText(const std::string& id, const std::vector<std::string>& params,
                       const ShownText& shown);

// The way down to a failure or a warning inside a member as a person reads it, in front of its
// reason: "holds LZH: member "B": holds ZIP: " (report.h has the fields).
std::string insideText(const std::vector<std::string>& holds, const std::vector<std::string>& inner,
                       const ShownText& shown);

// The report for a person, a line per record: "ok NAME", "skipped NAME: why", "damaged NAME:
// why", "not reached: why", "warning: member "NAME": why", "(N more members sound)",
// "0x800C: member "NAME": why".
std::vector<std::string> readableLines(std::string_view report, const ShownText& shown);

} // namespace arc
