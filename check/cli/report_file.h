#pragma once
// Where --output writes. A regular file (or a new one) is replaced only once the run's report is
// whole, so a failed run leaves the old file as it was; anything else that exists there (a FIFO,
// a device such as /dev/null, a terminal) is written directly and never replaced. Nor is one of
// the run's archives ever replaced by the report.

#include "app/settings.h"
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <utility>

class ReportFile {
  public:
    explicit ReportFile(const QString& path);
    // False when it cannot be opened for writing.
    bool open();
    QIODevice& device();
    // An archive of the run: one named by the --files-from list may be the file itself, which
    // could not be known before the run.
    void sawArchive(const QString& path);
    // The file is one of the run's archives: the report must not take its place.
    bool wasArchive() const { return wasArchive_; }
    // The report is whole: a regular file takes its place, anything else has had every byte.
    // False when that fails.
    bool finish();

  private:
    std::optional<QSaveFile> replaced_;
    std::optional<QFile> direct_;
    std::optional<std::pair<dev_t, ino_t>> node_; // of the file there before the run
    bool wasArchive_ = false;
};

// The paths a run's archives come from before any list: files, and folders whose files the
// pattern takes (their whole trees when recursive).
struct NamedPaths {
    QStringList paths; // absolute
    bool recursive = false;
    QString pattern;
};

// Why --output FILE must not be written, before anything is checked: it is one of the run's
// archives (a slip such as --output *.lzh), or it lies in the folder a run at depth 2 moves failed
// archives to, where the report could take a moved archive's name. Nothing when it may.
std::optional<QString> outputRefusal(const QString& path, const NamedPaths& named,
                                     const Settings& settings, int16_t depth);
