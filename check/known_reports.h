#pragma once
// The results of earlier runs that a run may take instead of checking again (tessarine-check
// --known): the records of JSON Lines or TSV reports (report_reader.h) whose verdict is final
// (passed, or passed with skipped files) at the run's depth or deeper, by the archive's path,
// size and modification time to the nanosecond. A later record of a path takes the place of an
// earlier one. Only the places of the records are held (a hash of the path, the size, the time,
// where the line is); the line is read again when an archive matches, so a report of millions
// of archives costs tens of bytes an archive.
//
// A file that was changed without its size and time changing (silent corruption, or a tool
// that restores the time) is taken as known: a full check now and then is still the rule.

#include "check/archive_result.h"
#include "check/file_identity.h"
#include "check/report_reader.h"
#include <QFile>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class KnownReports {
  public:
    explicit KnownReports(int16_t depth) : depth_(depth) {}
    ~KnownReports();
    KnownReports(const KnownReports&) = delete;
    KnownReports& operator=(const KnownReports&) = delete;

    // Reads the report's records; false when the file cannot be read or is no report (its first
    // line neither a TSV header nor a JSON object). Lines that are no record are passed over.
    bool add(const QString& reportPath);

    // The record of the file now at `path` (`now`: what it is), marked known; nothing when no
    // final record has its path, size and time.
    std::optional<ArchiveResult> find(const QString& path, const FileIdentity& now) const;

    // The records held.
    size_t size() const { return records_.size(); }

  private:
    struct Place {
        uint64_t size;
        int64_t modifiedNs;
        uint32_t report; // index into reports_
        qint64 offset;   // of its line
    };
    struct Report {
        std::unique_ptr<QFile> file;
        ReportFormat format;
        QStringList columns; // TSV
    };

    int16_t depth_;
    std::vector<Report> reports_;
    std::unordered_map<uint64_t, Place> records_; // by the hash of the path's bytes
};
