#pragma once
// Strict readers of the reports of tessarine-check, for tests: the program's own reader
// (check/report_reader.h), and on top of it exactly the fields the writer promises: the header row
// of TSV as reportFields() names them, every key of JSON and no other.
#include "check/report_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <vector>

namespace report_reader {

inline std::optional<ArchiveResult> readTsvRow(const QByteArray& line) {
    if (!line.endsWith('\n')) return std::nullopt;
    ReportReader reader(ReportFormat::Tsv);
    reader.read(reportHeader(ReportFormat::Tsv).chopped(1));
    return reader.read(line.chopped(1));
}

// The keys of a JSON line: the fields, and each name's bytes.
inline QStringList jsonKeys() {
    return reportFields() << u"path_bytes"_qs << u"member_bytes"_qs << u"moved_to_bytes"_qs;
}

// A name's bytes in JSON are there only for a name that is not UTF-8.
inline bool bytesOnlyWhereNeeded(const QJsonObject& o) {
    for (const char* key : {"path", "member", "moved_to"}) {
        const QJsonValue bytes = o[QLatin1StringView(key) + u"_bytes"_qs];
        if (bytes.isNull()) continue;
        const QByteArray decoded = QByteArray::fromBase64(bytes.toString().toLatin1());
        if (QString::fromUtf8(decoded).toUtf8() == decoded) return false;
    }
    return true;
}

inline std::optional<ArchiveResult> readJsonLine(const QByteArray& line) {
    if (!line.endsWith('\n') || line.count('\n') != 1) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.keys().size() != jsonKeys().size() || !bytesOnlyWhereNeeded(o)) return std::nullopt;
    for (const QString& key : jsonKeys())
        if (!o.contains(key)) return std::nullopt;
    return ReportReader(ReportFormat::Json).read(line.chopped(1));
}

// A whole report: the header row of TSV, then one line per archive; nothing when any line fails.
inline std::optional<std::vector<ArchiveResult>> readReport(const QByteArray& report,
                                                            ReportFormat format) {
    QList<QByteArray> lines = report.split('\n');
    if (lines.takeLast() != QByteArray()) return std::nullopt; // the last line has its newline
    if (format == ReportFormat::Tsv &&
        (lines.isEmpty() || lines.takeFirst() + '\n' != reportHeader(format)))
        return std::nullopt;
    std::vector<ArchiveResult> results;
    for (const QByteArray& line : lines) {
        std::optional<ArchiveResult> r =
            format == ReportFormat::Tsv ? readTsvRow(line + '\n') : readJsonLine(line + '\n');
        if (!r) return std::nullopt;
        results.push_back(std::move(*r));
    }
    return results;
}

// The results without what differs from one run to the next: the check's times and when it ended.
inline std::vector<ArchiveResult> withoutTimes(std::vector<ArchiveResult> results) {
    for (ArchiveResult& r : results) {
        r.seconds.reset();
        r.checkedAt.clear();
    }
    return results;
}

} // namespace report_reader
