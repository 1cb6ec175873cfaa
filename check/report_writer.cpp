#include "check/report_writer.h"

#include "util/file_name.h"

namespace {

// \xNN in upper case, as the log shows a byte; \uNNNN in lower case, as JSON writers do.
void appendHex(QString& out, const char* prefix, int width, uint value) {
    out += QLatin1StringView(prefix);
    const QString digits = QStringLiteral("%1").arg(value, width, 16, QChar(u'0'));
    out += width == 2 ? digits.toUpper() : digits;
}

// The escapes of both formats: a backslash, double quote, tab, newline and carriage return.
bool appendCommonEscape(QString& out, QChar c) {
    switch (c.unicode()) {
    case u'\\':
        out += u"\\\\";
        return true;
    case u'"':
        out += u"\\\"";
        return true;
    case u'\t':
        out += u"\\t";
        return true;
    case u'\n':
        out += u"\\n";
        return true;
    case u'\r':
        out += u"\\r";
        return true;
    }
    return false;
}

QString tsvValue(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (appendCommonEscape(out, c)) continue;
        if (isCarriedByte(c))
            appendHex(out, "\\x", 2, c.unicode() - 0xDC00);
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            appendHex(out, "\\x", 2, c.unicode());
        else
            out += c;
    }
    return out;
}

QString jsonString(QStringView text) {
    QString out = QStringLiteral("\"");
    out.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (appendCommonEscape(out, c)) continue;
        // A surrogate of a pair is UTF-8 as the pair; a lone one (a carried byte) can only be an
        // escape.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.unicode() < 0x20 || c.isSurrogate()) {
            appendHex(out, "\\u", 4, c.unicode());
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

// The fields' values in their order, each as the format writes it.
QStringList values(const ArchiveResult& r, ReportFormat format) {
    const auto text = format == ReportFormat::Tsv ? tsvValue : jsonString;
    const QString none = format == ReportFormat::Tsv ? QString() : QStringLiteral("null");
    return {text(r.path),
            text(formatName(r.format)),
            QString::number(r.depth),
            text(verdictName(r.verdict)),
            r.code ? QString::number(*r.code) : none,
            text(r.result),
            text(r.member),
            text(r.reason),
            text(r.movedTo),
            r.seconds ? QString::number(*r.seconds, 'f', 3) : none};
}

} // namespace

QStringList reportFields() {
    return {QStringLiteral("path"),    QStringLiteral("format"), QStringLiteral("depth"),
            QStringLiteral("verdict"), QStringLiteral("code"),   QStringLiteral("result"),
            QStringLiteral("member"),  QStringLiteral("reason"), QStringLiteral("moved_to"),
            QStringLiteral("seconds")};
}

QByteArray reportHeader(ReportFormat format) {
    return format == ReportFormat::Tsv ? reportFields().join(u'\t').toUtf8() + '\n' : QByteArray();
}

QByteArray reportLine(const ArchiveResult& result, ReportFormat format) {
    const QStringList fields = values(result, format);
    if (format == ReportFormat::Tsv) return fields.join(u'\t').toUtf8() + '\n';
    const QStringList names = reportFields();
    QString line = QStringLiteral("{");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += u',';
        line += jsonString(names[i]) + u':' + fields[i];
    }
    return line.toUtf8() + "}\n";
}
