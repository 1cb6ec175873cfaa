#include "check/archive_result.h"

#include "util/file_name.h"
#include <QRegularExpression>

ReportFailure reportFailure(const QByteArray& report) {
    // The failure line is the report's last: the members that passed come before it.
    static const QRegularExpression failureLine(QStringLiteral("^0x[0-9A-F]{4}: (.*)$"));
    const QList<QByteArray> lines = report.trimmed().split('\n');
    // A member name may hold bytes that are not UTF-8 where a library wrote them so.
    const QRegularExpressionMatch match =
        failureLine.match(matchableName(decodeFileName(lines.back())));
    if (!match.hasMatch()) return {};
    const QString why = decodeFileName(lines.back()).mid(match.capturedStart(1));
    const QString memberOpen = QStringLiteral("member \"");
    const QString memberClose = QStringLiteral("\": ");
    const qsizetype close = why.lastIndexOf(memberClose);
    if (!why.startsWith(memberOpen) || close < memberOpen.size()) return {{}, why};
    return {why.mid(memberOpen.size(), close - memberOpen.size()),
            why.mid(close + memberClose.size())};
}

ArchiveVerdict verdictOf(int16_t code) {
    if (code == 0) return ArchiveVerdict::Passed;
    return code > 0 ? ArchiveVerdict::Skipped : ArchiveVerdict::Failed;
}

QString formatName(std::optional<Format> format) {
    if (!format) return QStringLiteral("none");
    switch (*format) {
    case LZH:
        return QStringLiteral("lzh");
    case ZIP:
        return QStringLiteral("zip");
    case ARJ:
        return QStringLiteral("arj");
    case CAB:
        return QStringLiteral("cab");
    }
    return QStringLiteral("none");
}

QString verdictName(ArchiveVerdict verdict) {
    switch (verdict) {
    case ArchiveVerdict::Passed:
        return QStringLiteral("passed");
    case ArchiveVerdict::Skipped:
        return QStringLiteral("skipped");
    case ArchiveVerdict::Failed:
        return QStringLiteral("failed");
    case ArchiveVerdict::Unchecked:
        return QStringLiteral("unchecked");
    case ArchiveVerdict::Off:
        return QStringLiteral("off");
    }
    return {};
}
