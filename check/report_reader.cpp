/*
 * Turns one line of a TSV or JSON Lines report back into an ArchiveResult, or into nothing when
 * the line does not hold together. ReportReader::read wraps the line in a Fields object for its
 * format, and resultOf then builds the record through that interface without knowing which format
 * it came from. JSON lines stand alone, while TSV depends on order: the first line read fills
 * columns_, and later rows are matched against it.
 */
#include "check/report_reader.h"

#include "util/file_name.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

namespace {

// The outer optional says whether the name is known, the inner one whether the archive has a
// format. The name formatName gives for no format thus yields a filled outer and an empty inner
// value.
std::optional<std::optional<Format>> formatNamed(const QString& name) {
    for (Format f : {LZH, ZIP, ARJ, CAB})
        if (formatName(f) == name) return std::optional<Format>(f);
    if (name == formatName(std::nullopt)) return std::optional<Format>();
    return std::nullopt;
}

std::optional<ArchiveVerdict> verdictNamed(const QString& name) {
    // Compares against verdictName, which reportLine also writes with, so reading and writing
    // share one spelling.
    for (ArchiveVerdict v :
         {ArchiveVerdict::Passed, ArchiveVerdict::Skipped, ArchiveVerdict::Failed,
          ArchiveVerdict::Unchecked, ArchiveVerdict::Off})
        if (verdictName(v) == name) return v;
    return std::nullopt;
}

// The fields of one record by name, whichever format held them; a missing one reads as absent.
struct Fields {
    virtual ~Fields() = default;
    // The text, or nothing when the field is absent (tsv: an empty cell; json: null or no key).
    virtual std::optional<QString> text(const char* name) const = 0;
    // A number's digits (or true/false) as written.
    virtual std::optional<QString> number(const char* name) const { return text(name); }
    // A name (path, member, moved_to): its text, whose escapes give its bytes (tsv).
    virtual std::optional<QString> name(const char* key) const { return text(key); }
};

// Holds a reference to the reader's column list, so it must not outlive the reader. cells must be
// as long as columns, because text() uses a column's position as the cell index unchecked; read()
// compares the counts beforehand.
struct TsvFields : Fields {
    const QStringList& columns;
    std::vector<QString> cells;
    TsvFields(const QStringList& c) : columns(c) {}
    std::optional<QString> text(const char* name) const override {
        const qsizetype i = columns.indexOf(QLatin1StringView(name));
        if (i < 0 || cells[size_t(i)].isEmpty()) return std::nullopt;
        return cells[size_t(i)];
    }
};

struct JsonFields : Fields {
    QJsonObject object;
    std::optional<QString> text(const char* name) const override {
        const QJsonValue v = object.value(QLatin1StringView(name));
        if (!v.isString()) return std::nullopt;
        return v.toString();
    }
    // Gives JSON numbers and booleans the textual form a TSV cell has, so readNumber can parse
    // both alike. A whole number gets no decimals and any other gets three: 12 becomes "12" and
    // 1.5 becomes "1.500".
    std::optional<QString> number(const char* name) const override {
        const QJsonValue v = object.value(QLatin1StringView(name));
        if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (!v.isDouble()) return std::nullopt;
        return QString::number(v.toDouble(), 'f', v.toDouble() == double(v.toInteger()) ? 0 : 3);
    }
    // The bytes of NAME_bytes where it is there (base64; a name that is not UTF-8), else NAME.
    // A record whose NAME_bytes is no base64 reads as holding no name, so it is refused.
    std::optional<QString> name(const char* key) const override {
        const QJsonValue bytes = object.value(QLatin1StringView(key) + u"_bytes"_qs);
        if (!bytes.isString()) return text(key);
        const auto decoded = QByteArray::fromBase64Encoding(
            bytes.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        return decodeFileName(*decoded);
    }
};

// An absent field is a success and leaves the target empty; false means text was there but did not
// parse, which makes resultOf drop the whole record.
template <typename T> bool readNumber(const Fields& f, const char* name, std::optional<T>& into) {
    const std::optional<QString> digits = f.number(name);
    if (!digits) return true;
    bool ok = false;
    if constexpr (std::is_same_v<T, double>)
        into = digits->toDouble(&ok);
    else if constexpr (std::is_same_v<T, uint64_t>)
        into = digits->toULongLong(&ok);
    else if constexpr (std::is_same_v<T, int64_t>)
        into = digits->toLongLong(&ok);
    else
        into = T(digits->toInt(&ok));
    return ok;
}

std::optional<ArchiveResult> resultOf(const Fields& f) {
    ArchiveResult r;
    const std::optional<QString> path = f.name("path");
    const std::optional<ArchiveVerdict> verdict =
        verdictNamed(f.text("verdict").value_or(QString()));
    // A missing format reads as no format, whereas an unknown format name refuses the record.
    const std::optional<std::optional<Format>> format =
        formatNamed(f.text("format").value_or(formatName(std::nullopt)));
    if (!path || !verdict || !format) return std::nullopt;
    r.path = *path;
    r.verdict = *verdict;
    r.format = *format;
    std::optional<int> depth;
    const std::optional<QString> known = f.number("known");
    if (!readNumber(f, "depth", depth) || !readNumber(f, "code", r.code) ||
        !readNumber(f, "seconds", r.seconds) || !readNumber(f, "size", r.size) ||
        (known && *known != u"true" && *known != u"false"))
        return std::nullopt;
    // An absent time is accepted, but one that reportTimeNs cannot read refuses the record.
    // checked_at below is kept as plain text and not parsed.
    if (const std::optional<QString> mtime = f.text("mtime")) {
        r.modifiedNs = reportTimeNs(*mtime);
        if (!r.modifiedNs) return std::nullopt;
    }
    // A record without a depth counts as depth 1.
    r.depth = int16_t(depth.value_or(1));
    r.result = f.text("result").value_or(QString());
    r.member = f.name("member").value_or(QString());
    r.reason = f.text("reason").value_or(QString());
    r.reasonId = f.text("reason_id").value_or(QString());
    r.movedTo = f.name("moved_to").value_or(QString());
    r.checkedAt = f.text("checked_at").value_or(QString());
    r.known = known == u"true";
    return r;
}

} // namespace

// Collects raw bytes and decodes them once at the end, since one \xNN may be just part of a longer
// UTF-8 sequence and cannot be turned into a character alone.
std::optional<QString> tsvUnescape(QByteArrayView cell) {
    QByteArray bytes;
    bytes.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == '"') return std::nullopt;
        // Called with i on the letter x or u. The slice is clipped at the cell's end, so a cut-off
        // escape fails the length test instead of reading past it. On success i rests on the last
        // digit and the loop's own step moves on: in \x82b, i goes from 1 to 3, and b at 4 comes
        // next.
        const auto hex = [&](qsizetype digits) -> std::optional<uint> {
            const QByteArrayView text =
                cell.sliced(i + 1, std::min<qsizetype>(digits, cell.size() - i - 1));
            bool ok = false;
            const uint value = text.toByteArray().toUInt(&ok, 16);
            if (!ok || text.size() != digits) return std::nullopt;
            i += digits;
            return value;
        };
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
            const std::optional<uint> byte = hex(2);
            if (!byte) return std::nullopt;
            bytes += char(*byte);
            break;
        }
        case 'u': {
            const std::optional<uint> character = hex(4);
            // Half of a surrogate pair has no UTF-8 form of its own.
            if (!character || QChar::isSurrogate(*character)) return std::nullopt;
            bytes += QString(QChar(char16_t(*character))).toUtf8();
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return decodeFileName(bytes);
}

std::optional<ReportFormat> ReportReader::formatOf(QByteArrayView firstLine) {
    if (firstLine.startsWith("{")) return ReportFormat::Json;
    // The tab belongs to the test, so a first column whose name merely begins with "path" does not
    // match.
    if (firstLine.startsWith("path\t")) return ReportFormat::Tsv;
    return std::nullopt;
}

std::optional<ArchiveResult> ReportReader::read(QByteArrayView line) {
    if (format_ == ReportFormat::Json) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
        JsonFields fields;
        fields.object = doc.object();
        return resultOf(fields);
    }
    // A raw tab can be taken as a separator because tabs inside values are written escaped. The
    // last piece is added after the loop, so a trailing empty cell still counts: "a", tab, end of
    // line gives two cells. The cells are views into line and copy nothing.
    const QList<QByteArrayView> cells = [&] {
        QList<QByteArrayView> list;
        qsizetype from = 0;
        for (qsizetype tab; (tab = line.indexOf('\t', from)) >= 0; from = tab + 1)
            list << line.sliced(from, tab - from);
        return list << line.sliced(from);
    }();
    // There is at least one cell even for an empty line, so the first TSV line of a reader is
    // taken as the header whatever it holds, and this branch does not run again.
    if (columns_.isEmpty()) {
        for (const QByteArrayView cell : cells)
            columns_ << QString::fromUtf8(cell);
        return std::nullopt;
    }
    if (cells.size() != columns_.size()) return std::nullopt;
    TsvFields fields(columns_);
    // Cells of columns that resultOf does not ask for are unescaped too, so a malformed escape
    // there also refuses the row.
    for (const QByteArrayView cell : cells) {
        std::optional<QString> text = tsvUnescape(cell);
        if (!text) return std::nullopt;
        fields.cells.push_back(std::move(*text));
    }
    return resultOf(fields);
}
