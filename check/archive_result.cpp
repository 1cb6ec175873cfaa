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
    QString why = decodeFileName(lines.back()).mid(match.capturedStart(1));
    const QString memberOpen = QStringLiteral("member \"");
    const QString memberClose = QStringLiteral("\": ");
    // The members down to the archive inside that failed, each followed by what holds it.
    static const QRegularExpression holds(QStringLiteral("\": holds (LZH|ZIP|ARJ|CAB): "));
    QStringList chain;
    // An archive inside that failed in itself, not in a member, keeps the words: its reason
    // reads "holds LZH: header at ...".
    while (why.startsWith(memberOpen)) {
        const QRegularExpressionMatch inner = holds.match(why, memberOpen.size());
        if (!inner.hasMatch() || !why.mid(inner.capturedEnd()).startsWith(memberOpen)) break;
        chain << why.mid(memberOpen.size(), inner.capturedStart() - memberOpen.size());
        why = why.mid(inner.capturedEnd());
    }
    ReportFailure failure{{}, why, {}};
    const qsizetype close = why.lastIndexOf(memberClose);
    if (why.startsWith(memberOpen) && close >= memberOpen.size()) {
        chain << why.mid(memberOpen.size(), close - memberOpen.size());
        failure.reason = why.mid(close + memberClose.size());
    }
    if (!chain.isEmpty()) failure.member = chain.takeFirst();
    failure.inside = chain;
    failure.nested = !chain.isEmpty() || holds.match(why).hasMatch();
    return failure;
}

QString memberPath(const ArchiveResult& result) {
    if (result.inside.isEmpty()) return result.member;
    return result.member + u" -> "_qs + result.inside.join(u" -> "_qs);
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
