#pragma once
// The results of the window's last run, each with the log lines its archive wrote: what the
// detail of a selected log line or execution-list entry shows, and what the saved report holds.

#include "check/archive_result.h"
#include "check/report_writer.h"
#include <QHash>
#include <vector>

class RunReport {
  public:
    void clear();
    // The next archive's result; its lines are the run's lines [firstLine, endLine), counted
    // from the run's first line.
    void add(const ArchiveResult& result, qsizetype firstLine, qsizetype endLine);
    bool isEmpty() const { return archives_.empty(); }

    // The result of the archive that wrote the run's line `line`, or null (the completion line).
    const ArchiveResult* atLine(qsizetype line) const;
    // The result of the entry with this path, or null.
    const ArchiveResult* forPath(const QString& path) const;
    // The paths of the archives that got a verdict, in list order.
    QStringList checkedPaths() const;
    // The whole report: the header, then every archive in list order.
    QByteArray text(ReportFormat format) const;

  private:
    struct Archive {
        ArchiveResult result;
        qsizetype firstLine;
        qsizetype endLine;
    };
    std::vector<Archive> archives_; // in list order, so by their lines too
    QHash<QString, size_t> byPath_;
};
