#pragma once
// The report of a run for scripts and spreadsheets: one line per archive, the fields of
// ArchiveResult, in list order. TSV starts with a header row of the field names; JSON Lines
// have one object per line with the same names as keys. Both are UTF-8, and every value comes
// back exactly.
//
// No value can break a line or a row. TSV writes a backslash, tab, newline, carriage return and
// double quote as \\ \t \n \r \", another C0 control or DEL as \xNN, a C1 control, the line and
// paragraph separators, the bidirectional and invisible format characters
// (isActingCharacter, util/file_name.h) and U+FEFF as \uNNNN (U+0085 is \u0085), and a byte of a
// name that is not part of valid UTF-8 as \xNN (NN from 80): undoing the escapes gives the name's
// bytes. JSON escapes as RFC 8259 says, and the same characters as \uNNNN too, so that no reader
// sees a line end inside a value. A name (path, member, moved_to; a member's name) is two keys:
// NAME, always valid text, and NAME_bytes, null when NAME is the name exactly, else the name's
// bytes in base64 (RFC 4648, padded), the name not being UTF-8; NAME then reads as the log shows
// it.
// A code or a time that is not there (an unchecked archive) is an empty cell or null; known is
// true or false in both.
//
// With every member's fate asked for (`members`), JSON gives each archive "members", an array
// of {name, name_bytes, fate, code, reason_id, reason, method, packed, size} in archive order; TSV
// has four more columns (record, member_packed, member_size, member_method) and a row per member
// after its archive's row, record "member" (the archive's own row says "archive"), the fate in
// verdict and the name in member.

#include "check/archive_result.h"
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <optional>

enum class ReportFormat { Tsv, Json };

// The TSV columns in their order: path, format, depth, verdict, code, result, member, reason,
// moved_to, seconds, size, mtime, checked_at, known, reason_id; then, with `members`, record,
// member_packed, member_size, member_method.
QStringList reportFields(bool members = false);
// What comes before the first archive: the header row of TSV; nothing for JSON Lines.
QByteArray reportHeader(ReportFormat format, bool members = false);
// A time as the reports write it (mtime, checked_at): UTC, ISO 8601 to the nanosecond,
// "2026-12-21T08:00:00.123456789Z"; and back, nothing for a text of another form.
QString reportTime(int64_t nanosecondsSinceEpoch);
std::optional<int64_t> reportTimeNs(QStringView text);
// One archive's line (and, in TSV with `members`, its members' rows), each with its newline.
QByteArray reportLine(const ArchiveResult& result, ReportFormat format, bool members = false);
