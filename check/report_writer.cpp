#include "check/report_writer.h"

#include "util/file_name.h"
#include <chrono>
#include <optional>

namespace {

constexpr int64_t kNano = 1'000'000'000;
using nanoseconds_t = std::chrono::duration<int64_t, std::nano>;

// \xNN and \uNNNN in upper case for TSV, as the log shows a byte; \uNNNN in lower case for JSON,
// as JSON writers do.
void appendHex(QString& out, const char* prefix, int width, uint value, bool upper) {
    out += QLatin1StringView(prefix);
    const QString digits = QStringLiteral("%1").arg(value, width, 16, QChar(u'0'));
    out += upper ? digits.toUpper() : digits;
}

// A character a report writes as an escape: one that acts instead of being read (a control
// character, a line separator, a bidirectional or invisible format character: util/file_name.h),
// and the byte-order mark, which some readers drop at a value's start (Qt's JSON parser does).
bool isEscaped(char16_t c) {
    return isActingCharacter(c) || c == 0xFEFF;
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

// A value of TSV. A carried byte (a name that is not UTF-8) is its \xNN; so is a C0 control or
// DEL, whose byte it is; every other escaped character is \uNNNN, a character and not a byte.
void appendTsv(QString& out, QStringView text) {
    for (const QChar c : text) {
        if (appendCommonEscape(out, c)) continue;
        if (isCarriedByte(c))
            appendHex(out, "\\x", 2, c.unicode() - 0xDC00, true);
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            appendHex(out, "\\x", 2, c.unicode(), true);
        else if (isEscaped(c.unicode()))
            appendHex(out, "\\u", 4, c.unicode(), true);
        else
            out += c;
    }
}

// A string of JSON, of valid Unicode: a lone surrogate (none but a carried byte, which a name's
// own form writes) would be U+FFFD.
void appendJsonString(QString& out, QStringView text) {
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (appendCommonEscape(out, c)) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate()) {
            out += QChar(0xFFFD);
        } else if (isEscaped(c.unicode())) {
            appendHex(out, "\\u", 4, c.unicode(), false);
        } else {
            out += c;
        }
    }
    out += u'"';
}

bool hasCarriedBytes(QStringView name) {
    for (const QChar c : name)
        if (isCarriedByte(c)) return true;
    return false;
}

// Before each value: the tab of TSV, or the key of JSON with the comma before it but the first.
class Line {
  public:
    explicit Line(ReportFormat format) : tsv_(format == ReportFormat::Tsv) {}

    void text(const char* key, QStringView value) {
        next(key);
        tsv_ ? appendTsv(line_, value) : appendJsonString(line_, value);
    }
    // A name: in JSON its text and its bytes.
    void name(const char* key, const std::optional<QString>& value) {
        if (tsv_) {
            text(key, value.value_or(QString()));
            return;
        }
        next(key);
        const bool bytes = value && hasCarriedBytes(*value);
        if (!value)
            line_ += u"null";
        else
            appendJsonString(line_, bytes ? displayName(*value) : *value);
        next((QByteArray(key) + "_bytes").constData());
        if (bytes)
            line_ += u'"' + QString::fromLatin1(encodeFileName(*value).toBase64()) + u'"';
        else
            line_ += u"null";
    }
    void number(const char* key, const std::optional<QString>& value) {
        next(key);
        if (value)
            line_ += *value;
        else if (!tsv_)
            line_ += u"null";
    }
    // A JSON value written whole (an array).
    void raw(const char* key, const QString& json) {
        next(key);
        line_ += json;
    }
    QString end() {
        line_ += tsv_ ? QStringView(u"\n") : QStringView(u"}\n");
        return std::move(line_);
    }

  private:
    void next(const char* key) {
        if (!tsv_) {
            line_ += fields_ == 0 ? u"{\"" : u",\"";
            line_ += QLatin1StringView(key);
            line_ += u"\":";
        } else if (fields_ > 0) {
            line_ += u'\t';
        }
        ++fields_;
    }

    bool tsv_;
    QString line_;
    int fields_ = 0;
};

std::optional<QString> numberText(std::optional<int64_t> value) {
    return value ? std::optional(QString::number(*value)) : std::nullopt;
}

std::optional<QString> numberText(std::optional<uint64_t> value) {
    return value ? std::optional(QString::number(*value)) : std::nullopt;
}

std::optional<QString> codeText(std::optional<int16_t> code) {
    return code ? numberText(std::optional<int64_t>(*code)) : std::nullopt;
}

QString jsonMembers(const std::vector<MemberResult>& members) {
    QString array = u"["_qs;
    for (const MemberResult& m : members) {
        if (array.size() > 1) array += u',';
        Line line(ReportFormat::Json);
        line.name("name", m.name);
        line.text("fate", fateName(m.fate));
        line.number("code", codeText(m.code));
        const auto optionalText = [&](const char* key, const QString& value) {
            if (value.isEmpty())
                line.raw(key, u"null"_qs);
            else
                line.text(key, value);
        };
        optionalText("reason_id", m.reasonId);
        optionalText("reason", m.reason);
        optionalText("method", m.method);
        line.number("packed", numberText(m.packed));
        line.number("size", numberText(m.size));
        array += line.end().chopped(1); // its newline
    }
    return array + u']';
}

// A member's row of TSV, under its archive's.
QString tsvMemberRow(const ArchiveResult& r, const MemberResult& m) {
    Line line(ReportFormat::Tsv);
    line.text("path", r.path);
    line.text("format", formatName(r.format));
    line.number("depth", QString::number(r.depth));
    line.text("verdict", fateName(m.fate));
    line.number("code", codeText(m.code));
    line.text("result", {});
    line.name("member", m.name);
    line.text("reason", m.reason);
    line.text("moved_to", {});
    line.number("seconds", std::nullopt);
    line.number("size", std::nullopt);
    line.number("mtime", std::nullopt);
    line.text("checked_at", {});
    line.number("known", r.known ? u"true"_qs : u"false"_qs);
    line.text("reason_id", m.reasonId);
    line.text("record", u"member");
    line.number("member_packed", numberText(m.packed));
    line.number("member_size", numberText(m.size));
    line.text("member_method", m.method);
    return line.end();
}

} // namespace

// Calendar arithmetic of our own: QDateTime looks the local time zone up again at each call,
// which costs more than the rest of a known archive's record.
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

QStringList reportFields(bool members) {
    QStringList names{u"path"_qs,       u"format"_qs,  u"depth"_qs,    u"verdict"_qs,
                      u"code"_qs,       u"result"_qs,  u"member"_qs,   u"reason"_qs,
                      u"moved_to"_qs,   u"seconds"_qs, u"size"_qs,     u"mtime"_qs,
                      u"checked_at"_qs, u"known"_qs,   u"reason_id"_qs};
    if (members)
        names << u"record"_qs << u"member_packed"_qs << u"member_size"_qs << u"member_method"_qs;
    return names;
}

QByteArray reportHeader(ReportFormat format, bool members) {
    return format == ReportFormat::Tsv ? reportFields(members).join(u'\t').toUtf8() + '\n'
                                       : QByteArray();
}

QByteArray reportLine(const ArchiveResult& r, ReportFormat format, bool members) {
    const bool tsv = format == ReportFormat::Tsv;
    Line line(format);
    line.name("path", r.path);
    line.text("format", formatName(r.format));
    line.number("depth", QString::number(r.depth));
    line.text("verdict", verdictName(r.verdict));
    line.number("code", codeText(r.code));
    line.text("result", r.result);
    line.name("member", memberPath(r));
    if (!tsv) {
        if (r.reasonId.isEmpty())
            line.raw("reason_id", u"null"_qs);
        else
            line.text("reason_id", r.reasonId);
    }
    line.text("reason", r.reason);
    line.name("moved_to", r.movedTo);
    line.number("seconds",
                r.seconds ? std::optional(QString::number(*r.seconds, 'f', 3)) : std::nullopt);
    line.number("size", numberText(r.size));
    if (r.modifiedNs)
        line.text("mtime", reportTime(*r.modifiedNs));
    else
        line.number("mtime", std::nullopt);
    line.text("checked_at", r.checkedAt);
    line.number("known", r.known ? u"true"_qs : u"false"_qs);
    if (tsv) {
        line.text("reason_id", r.reasonId);
        if (members) {
            line.text("record", u"archive");
            line.text("member_packed", {});
            line.text("member_size", {});
            line.text("member_method", {});
        }
    } else if (members) {
        line.raw("members", jsonMembers(r.members.value_or(std::vector<MemberResult>())));
    }
    QString text = line.end();
    if (tsv && members && r.members) {
        for (const MemberResult& m : *r.members)
            text += tsvMemberRow(r, m);
    }
    return text.toUtf8();
}
