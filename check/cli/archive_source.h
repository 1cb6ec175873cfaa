#pragma once
// The archives of a tessarine-check run, found while the run goes (check_run.h's EntrySource):
// the paths of the command line in their order, each file as it is, each folder as the files of
// it (with --recursive, of its whole tree) that the file pattern lists; then the names of the
// --files-from list. A name that a folder or a list holds is taken when the pattern lists it
// and it is a file; one that the pattern leaves out because its format is switched off is
// counted. A folder of the tree or a name of the list that cannot be read is reported on standard
// error and the run goes on. Only the folders on the way down a tree and their listings are held,
// never the run's list.

#include "check/check_run.h"
#include "check/known_reports.h"
#include "util/name_pattern.h"
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class ArchiveSource : public EntrySource {
  public:
    struct Options {
        QStringList paths;                   // absolute; files and folders that can be read
        bool recursive = false;              // a folder stands for its whole tree
        QString filesFrom;                   // the list's file, "-" for standard input; empty: none
        char separator = '\n';               // between the list's names ('\0' with --null)
        const KnownReports* known = nullptr; // results to take instead of a check
        int16_t depth = 1;
    };
    // `report` takes each line for standard error.
    ArchiveSource(Options options, const Settings& settings,
                  std::function<void(const QString&)> report);
    ~ArchiveSource() override;

    std::optional<RunEntry> next() override;
    // Folders are read as they come; a list only while it has a name at hand or more to read
    // at once (a pipe whose writer is slow has not).
    bool ready() const override;

    // Files a folder or the list held that the pattern left out, their format switched off.
    int leftOut() const { return leftOut_; }
    // The switches that would have taken them (format_switches.h names).
    const QStringList& leftOutSwitches() const { return leftOutSwitches_; }
    // Folders and list names that could not be read.
    int unreadable() const { return unreadable_; }
    // The list's file could not be opened (reported).
    bool listFailed() const { return listFailed_; }

  private:
    // The next archive path, or nothing at the end.
    std::optional<QString> nextPath();
    // Lists one folder: its files the pattern takes, and (recursive) its own folders to visit.
    void enter(const QString& folder);
    // Whether a file a folder or the list holds is taken; counts those left out.
    bool takes(const QString& path, const QString& name);
    std::optional<QByteArray> nextListedName();

    struct Level {
        QString base; // the folder, with its separator
        QStringList folders;
        qsizetype next = 0;
    };

    Options options_;
    const Settings& settings_;
    std::function<void(const QString&)> report_;
    NamePattern pattern_;
    qsizetype nextPath_ = 0;
    std::deque<QString> files_; // of the folder entered last, still to hand out
    std::vector<Level> levels_; // the folders on the way down
    int listFd_ = -1;
    bool listOpen_ = false, listEnded_ = false, listFailed_ = false;
    QByteArray listBuffer_;
    int leftOut_ = 0, unreadable_ = 0;
    QStringList leftOutSwitches_;
};
