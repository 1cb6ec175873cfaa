#pragma once
// What the check of one archive and the run driver need from whoever shows the run: the window,
// the command-line front end or a test. The window runs the driver on a thread of its own, so
// every call may come from a thread other than the user-interface thread; an implementation
// marshals to its own thread as it needs. Calls are made in run order and each one returns when
// it is done.

#include "check/archive_result.h"
#include "check/log_sink.h"
#include <QString>
#include <QStringList>
#include <cstdint>

// What the check of one archive talks to: the log, and the busy message box. A worker process
// has one of its own that sends both to the run.
class ArchiveHost : public LogSink {
  public:
    // AddExec (from LogSink): appends one line to the log list.

    // Shows the modal busy message box (title "Tessarine", OK only) and returns once it is closed.
    virtual void showBusy(const QString& text) = 0;
};

// The run's calls about the lists; a host that shows no lists (the command line) keeps the
// defaults, which do nothing.
class CheckHost : public ArchiveHost {
  public:
    // Empties the log list (start of a run).
    virtual void clearLog() {}
    // Selects every entry of the execution list (start of a run).
    virtual void selectAllEntries() {}
    // Scrolls the execution list so that entry i is its first visible line.
    virtual void scrollToEntry(int) {}
    // Lets the user interface handle pending events once, before an archive is handed out.
    virtual void yieldToEvents() {}
    // Entry i got its verdict: 0 passed (deselect it), 1 failed (it stays selected).
    virtual void entryChecked(int, int16_t) {}
    // Entry i was left unchecked by a stop: it stays in the list, neither checked nor moved.
    // Called in list order among the verdicts, before the passed entries are removed.
    virtual void entryUnchecked(int) {}
    // Entry i's result: after its verdict, or for an entry left unchecked, after
    // entryUnchecked. Each entry gets one, in list order.
    virtual void archiveReported(int, const ArchiveResult&) {}
    // Removes the entries that were deselected, keeping the order of the others (end of a
    // round).
    virtual void removePassedEntries() {}
    // After a round that was not stopped: appends further entries to the list (those waiting
    // beyond its limit) and returns them, for the run to check next; none ends the run.
    virtual QStringList nextEntries() { return {}; }
    // How many archives workers are checking now, as it changes: what a stop waits for.
    virtual void archivesBeingChecked(int) {}
};
