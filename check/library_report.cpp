#include "check/library_report.h"

#include "archivers/common/report_record.h"
#include "util/file_name.h"

namespace {

// A value of a record as the program holds names: bytes that are not UTF-8 carried.
QString held(const std::string& value) {
    return decodeFileName(QByteArrayView(value.data(), qsizetype(value.size())));
}

std::optional<QString> held(const std::optional<std::string>& value) {
    return value ? std::optional(held(*value)) : std::nullopt;
}

QStringList heldAll(const std::vector<std::string>& values) {
    QStringList all;
    for (const std::string& value : values)
        all << held(value);
    return all;
}

std::string shown(const std::string& value) {
    return displayName(held(value)).toStdString();
}

std::optional<uint64_t> number(const arc::ReportRecord& record, const char* key) {
    bool ok = false;
    const std::optional<std::string> text = record.value(key);
    const uint64_t n = text ? QByteArray::fromStdString(*text).toULongLong(&ok) : 0;
    return ok ? std::optional(n) : std::nullopt;
}

// "0xNNNN" as the signed result code it is.
std::optional<int16_t> code(const arc::ReportRecord& record) {
    bool ok = false;
    const QByteArray text = QByteArray::fromStdString(record.value("code").value_or(""));
    const uint n = text.startsWith("0x") ? text.mid(2).toUInt(&ok, 16) : 0;
    return ok && n <= 0xFFFF ? std::optional(int16_t(uint16_t(n))) : std::nullopt;
}

std::optional<MemberFate> fateOf(const std::string& kind) {
    if (kind == "ok") return MemberFate::Sound;
    if (kind == "damaged") return MemberFate::Damaged;
    if (kind == "skipped") return MemberFate::Skipped;
    if (kind == "unreached") return MemberFate::Unreached;
    return std::nullopt;
}

} // namespace

LibraryReport readLibraryReport(const QByteArray& report) {
    LibraryReport read;
    for (const QByteArray& line : report.split('\n')) {
        if (line.isEmpty()) continue;
        const arc::ReportRecord record = arc::readRecord(line.toStdString());
        if (record.kind == "more") {
            read.moreSound += number(record, "sound").value_or(0);
        } else if (record.kind == "fail") {
            if (const std::optional<int16_t> c = code(record))
                read.failure = ReportedFailure{*c,
                                               held(record.value("name")),
                                               held(record.value("reason").value_or("")),
                                               heldAll(record.values("arg")),
                                               heldAll(record.values("holds")),
                                               heldAll(record.values("inner"))};
        } else if (const std::optional<MemberFate> fate = fateOf(record.kind)) {
            MemberResult m;
            m.fate = *fate;
            m.name = held(record.value("name"));
            m.code = code(record);
            m.reasonId = held(record.value("reason").value_or(""));
            m.reasonParams = heldAll(record.values("arg"));
            // A member damaged inside an archive it holds: the way down, then the reason.
            if (!m.reasonId.isEmpty())
                m.reason = QString::fromStdString(arc::insideText(record.values("holds"),
                                                                  record.values("inner"), shown)) +
                           reasonText(m.reasonId, m.reasonParams);
            m.method = held(record.value("method").value_or(""));
            m.packed = number(record, "packed");
            m.size = number(record, "size");
            read.members.push_back(std::move(m));
        }
    }
    return read;
}

QString reasonText(const QString& id, const QStringList& params) {
    std::vector<std::string> bytes;
    for (const QString& param : params)
        bytes.push_back(encodeFileName(param).toStdString());
    return QString::fromStdString(arc::reasonText(encodeFileName(id).toStdString(), bytes, shown));
}

QStringList reportLines(const QByteArray& report) {
    QStringList lines;
    for (const std::string& line : arc::readableLines(report.toStdString(), shown))
        lines << QString::fromStdString(line);
    return lines;
}
