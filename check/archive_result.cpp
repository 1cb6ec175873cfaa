#include "check/archive_result.h"

#include "check/library_report.h"
#include <QRegularExpression>

ReportFailure reportFailure(const QByteArray& report) {
    const std::optional<ReportedFailure> failed = readLibraryReport(report).failure;
    if (!failed) return {};
    ReportFailure failure{failed->member.value_or(QString()),
                          reasonText(failed->reasonId, failed->reasonParams), failed->reasonId,
                          failed->reasonParams};
    // The members down to the archive inside that failed, each followed by what holds it.
    static const QRegularExpression holds(QStringLiteral("^holds (LZH|ZIP|ARJ|CAB): "));
    const QString memberOpen = QStringLiteral("member \"");
    const QString memberClose = QStringLiteral("\": ");
    static const QRegularExpression innerHolds(QStringLiteral("\": holds (LZH|ZIP|ARJ|CAB): "));
    QString why = failure.reason;
    if (!failed->member || !holds.match(why).hasMatch()) return failure;
    failure.nested = true;
    why = why.mid(holds.match(why).capturedEnd());
    // An archive inside that failed in itself, not in a member, keeps the words: its reason
    // reads "holds LZH: header at ...".
    if (!why.startsWith(memberOpen)) return failure;
    while (why.startsWith(memberOpen)) {
        const QRegularExpressionMatch inner = innerHolds.match(why, memberOpen.size());
        if (!inner.hasMatch() || !why.mid(inner.capturedEnd()).startsWith(memberOpen)) break;
        failure.inside << why.mid(memberOpen.size(), inner.capturedStart() - memberOpen.size());
        why = why.mid(inner.capturedEnd());
    }
    const qsizetype close = why.lastIndexOf(memberClose);
    if (why.startsWith(memberOpen) && close >= memberOpen.size()) {
        failure.inside << why.mid(memberOpen.size(), close - memberOpen.size());
        failure.reason = why.mid(close + memberClose.size());
    } else {
        failure.reason = why;
    }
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

QString fateName(MemberFate fate) {
    switch (fate) {
    case MemberFate::Sound:
        return QStringLiteral("sound");
    case MemberFate::Damaged:
        return QStringLiteral("damaged");
    case MemberFate::Skipped:
        return QStringLiteral("skipped");
    case MemberFate::Unreached:
        return QStringLiteral("unreached");
    }
    return {};
}
