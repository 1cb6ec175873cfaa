#pragma once
// The report of a run for scripts and spreadsheets: one line per archive, the fields of
// ArchiveResult, in list order. TSV starts with a header row of the field names; JSON Lines
// have one object per line with the same names as keys. Both are UTF-8.
//
// No value can break a line or a row, nor show other than it reads. TSV writes a backslash, tab,
// newline, carriage return and double quote as \\ \t \n \r \", another C0 control, DEL or a
// byte of a path that is not UTF-8 as \xNN, and a C1 control, the line separators and the
// bidirectional and invisible format characters (isActingCharacter, util/file_name.h) as \uNNNN.
// JSON escapes as JSON does, and those characters as \uNNNN too; a byte of a path that is not
// UTF-8 is the lone surrogate U+DC80 + byte, written \udcNN (the surrogate-escape convention,
// Python's "surrogateescape").
// A code or a time that is not there (an unchecked archive) is an empty cell or null; known is
// true or false in both.

#include "check/archive_result.h"
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <optional>

enum class ReportFormat { Tsv, Json };

// The field names in their order: path, format, depth, verdict, code, result, member, reason,
// moved_to, seconds, size, mtime, checked_at, known.
QStringList reportFields();
// What comes before the first archive: the header row of TSV; nothing for JSON Lines.
QByteArray reportHeader(ReportFormat format);
// A time as the reports write it (mtime, checked_at): UTC, ISO 8601 to the nanosecond,
// "2026-12-21T08:00:00.123456789Z"; and back, nothing for a text of another form.
QString reportTime(int64_t nanosecondsSinceEpoch);
std::optional<int64_t> reportTimeNs(QStringView text);

// One archive's line, with its newline.
QByteArray reportLine(const ArchiveResult& result, ReportFormat format);
