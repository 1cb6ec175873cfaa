#pragma once
// A library's report read back (archivers/common/report.h has its records) and the English texts
// made from it: its reasons, by identifier and parameters, and the lines tessarine-check
// --verbose prints under a result line.

#include "check/archive_result.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The "fail" record: why the test failed, the one its result code tells.
struct ReportedFailure {
    int16_t code = 0;
    std::optional<QString> member; // the member it failed in, if any
    QString reasonId;              // empty: the library recorded no reason
    QStringList reasonParams;
    // Inside an archive inside the member: the format of each archive on the way down and the
    // member of each (archivers/common/report.h).
    QStringList holds;
    QStringList inner;
};

struct LibraryReport {
    std::vector<MemberResult> members; // every member record, in archive order
    uint64_t moreSound = 0;            // sound members beyond those listed
    std::optional<ReportedFailure> failure;
};

// The records of a report; a line that is no record is passed over.
LibraryReport readLibraryReport(const QByteArray& report);

// The English text of a reason with its parameters, each shown as a name is (util/file_name.h),
// so that no parameter breaks the line; "no reason recorded" for an empty identifier.
QString reasonText(const QString& id, const QStringList& params);

// The report for a person: a line per member record ("ok NAME", "damaged NAME: why", ...), how
// many more passed, and the failure ("0x800C: member "NAME": why").
QStringList reportLines(const QByteArray& report);
