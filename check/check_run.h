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
    int checked = 0;   // archives that got a result line
    int passed = 0;    // result line with verdict 0 (skipped files included)
    int skipped = 0;   // of the passed: some files skipped by the library
    int failed = 0;    // result line with verdict 1, moved to the output folder or not
    int moved = 0;     // went to the output folder (failed ones, or ones with skipped files)
    int unchecked = 0; // left by a stop before their check began: still listed, never moved

    void add(int16_t code, const VerdictDetail& detail) {
        ++checked;
        if (detail.failed)
            ++failed;
        else
            ++passed;
        if (code > 0) ++skipped;
        if (!detail.movedTo.isEmpty()) ++moved;
    }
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
        QStringList remaining; // failed and unchecked entries, in list order
        bool aborted = false;  // the stop was requested when the run ended
        RunCounts counts;
    };

    // Clears the log, selects every entry, hands the entries to the workers in order (yielding
    // and reading the stop request before each), reports each verdict and result, removes the
    // passed entries and writes "全て終了しました" or "中断しました". Once a stop is requested no
    // further archive is started; those being checked finish and count, the others are unchecked.
    Result run(const QStringList& entries, int16_t depth, std::stop_token stop = {});

  private:
    const Settings& settings_;
    CheckHost& host_;
    PoolOptions options_;
    bool showReports_;
};
