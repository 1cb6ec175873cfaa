#pragma once
// Strict readers of the reports of tessarine-check, for tests: a TSV row or a JSON line back to
// its fields, or nothing when the line is not exactly what the writer promises.
#include "check/report_writer.h"
#include "util/file_name.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <vector>

namespace report_reader {

inline std::optional<Format> formatNamed(const QString& name) {
    for (Format f : {LZH, ZIP, ARJ, CAB})
        if (formatName(f) == name) return f;
    return std::nullopt;
}

inline std::optional<ArchiveVerdict> verdictNamed(const QString& name) {
    for (ArchiveVerdict v : {ArchiveVerdict::Passed, ArchiveVerdict::Skipped,
                             ArchiveVerdict::Failed, ArchiveVerdict::Unchecked})
        if (verdictName(v) == name) return v;
    return std::nullopt;
}

// Undoes the TSV escapes; nothing for a lone backslash, an unknown escape, a bad \xNN, or a raw
// tab, newline, carriage return or double quote. A \xNN of 0x80 and above is a byte of a name.
inline std::optional<QString> tsvUnescape(const QByteArray& cell) {
    QByteArray bytes;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == '"') return std::nullopt;
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++i == cell.size()) return std::nullopt;
        switch (cell[i]) {
        case '\\':
            bytes += '\\';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case '"':
            bytes += '"';
            break;
        case 'x': {
            bool ok = false;
            const int byte = cell.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || cell.mid(i + 1, 2).size() != 2) return std::nullopt;
            bytes += char(byte);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return decodeFileName(bytes);
}

// A strict reader of one row: exactly the fields, each unescaped, numbers where numbers go.
inline std::optional<ArchiveResult> readTsvRow(const QByteArray& line) {
    if (!line.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> cells = line.chopped(1).split('\t');
    if (cells.size() != reportFields().size()) return std::nullopt;
    std::vector<QString> v;
    for (const QByteArray& cell : cells) {
        const std::optional<QString> text = tsvUnescape(cell);
        if (!text) return std::nullopt;
        v.push_back(*text);
    }
    ArchiveResult r;
    bool depthOk = false, codeOk = true, secondsOk = true;
    r.path = v[0];
    r.format = formatNamed(v[1]);
    if (!r.format && v[1] != u"none") return std::nullopt;
    r.depth = v[2].toShort(&depthOk);
    const std::optional<ArchiveVerdict> verdict = verdictNamed(v[3]);
    if (!verdict || !depthOk) return std::nullopt;
    r.verdict = *verdict;
    if (!v[4].isEmpty()) r.code = v[4].toShort(&codeOk);
    r.result = v[5];
    r.member = v[6];
    r.reason = v[7];
    r.movedTo = v[8];
    if (!v[9].isEmpty()) r.seconds = v[9].toDouble(&secondsOk);
    if (!codeOk || !secondsOk) return std::nullopt;
    return r;
}

inline std::optional<ArchiveResult> readJsonLine(const QByteArray& line) {
    if (!line.endsWith('\n') || line.count('\n') != 1) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.keys().size() != reportFields().size()) return std::nullopt;
    for (const QString& key : reportFields())
        if (!o.contains(key)) return std::nullopt;
    ArchiveResult r;
    r.path = o["path"].toString();
    r.format = formatNamed(o["format"].toString());
    r.depth = int16_t(o["depth"].toInt(-1));
    const std::optional<ArchiveVerdict> verdict = verdictNamed(o["verdict"].toString());
    if (!verdict) return std::nullopt;
    r.verdict = *verdict;
    if (!o["code"].isNull()) r.code = int16_t(o["code"].toInt());
    r.result = o["result"].toString();
    r.member = o["member"].toString();
    r.reason = o["reason"].toString();
    r.movedTo = o["moved_to"].toString();
    if (!o["seconds"].isNull()) r.seconds = o["seconds"].toDouble();
    return r;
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

} // namespace report_reader
