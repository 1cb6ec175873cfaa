#include "check/report_writer.h"

#include "util/file_name.h"
#include <array>
#include <chrono>
#include <optional>

namespace {

constexpr int64_t kNano = 1'000'000'000;
using nanoseconds_t = std::chrono::duration<int64_t, std::nano>;

// Upper-case hex digits, as the log shows a byte or a character.
void appendHex(QString& out, const char* prefix, int width, uint value) {
    out += QLatin1StringView(prefix);
    out += QStringLiteral("%1").arg(value, width, 16, QChar(u'0')).toUpper();
}

// \uNNNN in lower case, as JSON writers do.
void appendJsonEscape(QString& out, uint value) {
    out += QStringLiteral("\\u%1").arg(value, 4, 16, QChar(u'0'));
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

void appendTsv(QString& out, QStringView text) {
    for (const QChar c : text) {
        if (appendCommonEscape(out, c)) continue;
        if (isCarriedByte(c))
            appendHex(out, "\\x", 2, c.unicode() - 0xDC00);
        else if (isActingCharacter(c.unicode()) && c.unicode() < 0x80)
            appendHex(out, "\\x", 2, c.unicode());
        else if (isActingCharacter(c.unicode())) // \xNN of 0x80 and above is a byte of a path
            appendHex(out, "\\u", 4, c.unicode());
        else
            out += c;
    }
}

void appendJson(QString& out, QStringView text) {
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (appendCommonEscape(out, c)) continue;
        // A surrogate of a pair is UTF-8 as the pair; a lone one (a carried byte) can only be an
        // escape.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (isActingCharacter(c.unicode()) || c.isSurrogate()) {
            appendJsonEscape(out, c.unicode());
        } else {
            out += c;
        }
    }
    out += u'"';
}

// The names of the fields in their order; for JSON each one with its quotes and colon, and the
// comma before it but the first.
constexpr std::array<const char*, 14> kFields{
    "path",   "format",   "depth",   "verdict", "code",  "result",     "member",
    "reason", "moved_to", "seconds", "size",    "mtime", "checked_at", "known"};
constexpr std::array<const char*, 14> kJsonKeys{
    "{\"path\":",   ",\"format\":", ",\"depth\":",      ",\"verdict\":",  ",\"code\":",
    ",\"result\":", ",\"member\":", ",\"reason\":",     ",\"moved_to\":", ",\"seconds\":",
    ",\"size\":",   ",\"mtime\":",  ",\"checked_at\":", ",\"known\":"};

} // namespace

// Calendar arithmetic of our own: QDateTime looks the local time zone up again at each call,
// which costs more than the rest of a known archive's record.
QString reportTime(int64_t nanoseconds) {
    using namespace std::chrono;
    const sys_time<nanoseconds_t> at{nanoseconds_t(nanoseconds)};
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss<nanoseconds_t> time(at - day);
    return QString::asprintf(
        "%04d-%02u-%02uT%02d:%02d:%02d.%09lldZ", int(date.year()), unsigned(date.month()),
        unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
        int(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
}

std::optional<int64_t> reportTimeNs(QStringView text) {
    // yyyy-MM-ddTHH:mm:ss.nnnnnnnnnZ
    static constexpr char kForm[] = "dddd-dd-ddTdd:dd:dd.dddddddddZ";
    if (text.size() != qsizetype(sizeof kForm - 1)) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= u'0' && text[i] <= u'9';
        if (kForm[i] == 'd' ? !digit : text[i] != QChar(kForm[i])) return std::nullopt;
    }
    const auto number = [&](qsizetype from, qsizetype length) {
        int64_t n = 0;
        for (qsizetype i = from; i < from + length; ++i)
            n = n * 10 + (text[i].unicode() - u'0');
        return n;
    };
    using namespace std::chrono;
    const year_month_day date{year(int(number(0, 4))), month(unsigned(number(5, 2))),
                              day(unsigned(number(8, 2)))};
    const int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const int64_t daySeconds = sys_days(date).time_since_epoch().count() * 86400;
    return (daySeconds + hour * 3600 + minute * 60 + second) * kNano + number(20, 9);
}

QStringList reportFields() {
    QStringList names;
    for (const char* name : kFields)
        names << QLatin1StringView(name);
    return names;
}

QByteArray reportHeader(ReportFormat format) {
    return format == ReportFormat::Tsv ? reportFields().join(u'\t').toUtf8() + '\n' : QByteArray();
}

// Written straight into one line: a run of many small archives writes as many lines.
QByteArray reportLine(const ArchiveResult& r, ReportFormat format) {
    const bool tsv = format == ReportFormat::Tsv;
    QString line;
    line.reserve(256 + r.path.size() + r.reason.size());
    size_t field = 0;
    // Before each value: the tab of TSV, or the key of JSON.
    const auto next = [&] {
        if (!tsv)
            line += QLatin1StringView(kJsonKeys[field]);
        else if (field > 0)
            line += u'\t';
        ++field;
    };
    const auto text = [&](QStringView value) {
        next();
        tsv ? appendTsv(line, value) : appendJson(line, value);
    };
    const auto number = [&](const std::optional<QString>& value) {
        next();
        if (value)
            line += *value;
        else if (!tsv)
            line += u"null";
    };
    text(r.path);
    text(formatName(r.format));
    number(QString::number(r.depth));
    text(verdictName(r.verdict));
    number(r.code ? std::optional(QString::number(*r.code)) : std::nullopt);
    text(r.result);
    text(memberPath(r));
    text(r.reason);
    text(r.movedTo);
    number(r.seconds ? std::optional(QString::number(*r.seconds, 'f', 3)) : std::nullopt);
    number(r.size ? std::optional(QString::number(*r.size)) : std::nullopt);
    if (r.modifiedNs)
        text(reportTime(*r.modifiedNs));
    else
        number(std::nullopt);
    text(r.checkedAt);
    number(r.known ? QStringLiteral("true") : QStringLiteral("false"));
    line += tsv ? QStringView(u"\n") : QStringView(u"}\n");
    return line.toUtf8();
}
