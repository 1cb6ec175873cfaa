#pragma once
// The run driver: checks every entry of the execution list at one depth, in worker processes
// (worker_pool.h), and shows the run exactly as a serial run would: an archive's lines reach the
// log once it and every archive before it are done, each verdict in list order, and relocation
// happens in that order too, so a clash gives the same names. The window locks and unlocks itself
// around run(); the driver does the rest through its host, on whatever thread it is called from.

#include "check/arc_check.h"
#include "check/worker_pool.h"
#include <QStringList>
#include <stop_token>

// What a run came to, for the summaries of the window and tessarine-check.
struct RunCounts {
    int checked = 0; // archives that got a result line
    int passed = 0;  // result line with verdict 0 (skipped files included)
    int skipped = 0; // of the passed: some files skipped by the library
    int failed = 0;  // result line with verdict 1, moved to the output folder or not
    int off = 0;     // of the failed: not checked, their format switched off (ArchiveVerdict::Off)
    int moved = 0;   // went to the output folder (failed ones, or ones with skipped files)
    int unchecked = 0; // left by a stop before their check began: still listed, never moved
    int known = 0; // results taken from an earlier report, not checked again (none counted above)

    void add(int16_t code, const VerdictDetail& detail, bool switchedOff) {
        ++checked;
        if (detail.failed)
            ++failed;
        else
            ++passed;
        if (code > 0) ++skipped;
        if (switchedOff) ++off;
        if (!detail.movedTo.isEmpty()) ++moved;
    }
};

// One entry of a run as its source hands it out.
struct RunEntry {
    QString path;
    // The archive's result from an earlier report: it is not checked again, and this result is
    // reported in its place in the list (tessarine-check --known).
    std::optional<ArchiveResult> known;
};

// The entries of a run, read as the run goes, so that a run over a tree or a long list starts at
// once and holds only the entries it is checking. Called on the run's thread.
class EntrySource {
  public:
    virtual ~EntrySource() = default;
    // The next entry, or nothing at the end.
    virtual std::optional<RunEntry> next() = 0;
    // Whether next() has its answer at hand, without waiting for someone else (the writer of a
    // list): the run reads further ahead only then.
    virtual bool ready() const { return true; }
};

class CheckRun {
  public:
    // `showReports`: each library report goes to the log under its result line, indented
    // (tessarine-check --verbose); otherwise the reports reach the host's results alone.
    CheckRun(const Settings& settings, CheckHost& host, PoolOptions options = {},
             bool showReports = false)
        : settings_(settings), host_(host), options_(std::move(options)),
          showReports_(showReports) {}

    struct Result {
        QStringList remaining; // failed and unchecked entries, in list order (a list's run)
        bool aborted = false;  // the stop was requested when the run ended
        RunCounts counts;
    };

    // Clears the log, selects every entry, hands the entries to the workers (in list order but
    // for a large archive, which goes first: hand_out_order.h; yielding and reading the stop
    // request before each), reports each verdict and result in list order, removes the
    // passed entries; then, unless stopped, goes on with the host's next entries (the window's
    // queue) as a further round, the failed entries staying in the list before them; at the end
    // writes "全て終了しました" or "中断しました" once. Once a stop is requested no further
    // archive is started; those being checked finish and count, the others are unchecked. Once
    // `now` is requested too, the archives being checked are given up unchecked at once (their
    // workers are ended), and so is a verdict that came in but is not shown yet; a move already
    // under way is finished whole.
    Result run(const QStringList& entries, int16_t depth, std::stop_token stop = {},
               std::stop_token now = {});
    // The same over the entries of a source, read while the run goes: at most a bounded number of
    // entries are held at a time, however many the source has, and none are kept for the result
    // (its remaining stays empty). After a stop the rest of the source is read and reported
    // unchecked, so the report still lists every entry.
    Result run(EntrySource& source, int16_t depth, std::stop_token stop = {},
               std::stop_token now = {});

    // The entries read and handed out ahead of the first one not yet shown, at most (and the few
    // read beyond them to know whether more are coming): what bounds the memory of a run behind
    // an archive that takes long.
    static constexpr int kMostAhead = 4096;
    void setMostAhead(int entries) { mostAhead_ = entries; }

  private:
    Result run(EntrySource& source, int16_t depth, std::stop_token stop, std::stop_token now,
               QStringList* remaining);
    // One round of a run: the source's entries after the `base` earlier rounds left in the list,
    // with the output folder `out` opened once for the run. Returns the entries the list holds
    // after it.
    int checkRound(EntrySource& source, int16_t depth, const MoveFolder& out, int base,
                   std::stop_token stop, std::stop_token now, Result& result,
                   QStringList* remaining);

    const Settings& settings_;
    CheckHost& host_;
    PoolOptions options_;
    bool showReports_;
    int mostAhead_ = kMostAhead;
};
