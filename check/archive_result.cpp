#include "check/archive_result.h"

#include "check/library_report.h"

ReportFailure reportFailure(const QByteArray& report) {
    const std::optional<ReportedFailure> failed = readLibraryReport(report).failure;
    if (!failed) return {};
    ReportFailure failure{failed->member.value_or(QString()),
                          reasonText(failed->reasonId, failed->reasonParams), failed->reasonId,
                          failed->reasonParams};
    // Inside an archive inside the member: the members down to the archive that failed. One
    // that failed in itself, not in a member, keeps the words: its reason reads "holds LZH:
    // header at ...".
    failure.nested = !failed->holds.isEmpty();
    failure.inside = failed->inner;
    if (failed->holds.size() > failed->inner.size())
        failure.reason = u"holds "_qs + failed->holds.back() + u": "_qs + failure.reason;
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
