#include "check/check_run.h"

#include "check/format_switches.h"
#include "check/hand_out_order.h"
#include "check/library_report.h"
#include "check/relocation.h"
#include "check/report_writer.h"
#include "check/result_msg.h"
#include "util/file_name.h"
#include <chrono>
#include <deque>
#include <limits>
#include <optional>

namespace {

// Entries read ahead at each hand-out, where the source has them at hand: the run's look-ahead
// grows by all but one each time, up to its bound.
constexpr int kReadAheadPerHandOut = 4;

// What the workers have said of one archive and the run has not shown yet.
struct Pending {
    QString path;
    std::optional<ArchiveResult> known; // taken from an earlier report: never handed out
    bool handedOut = false;
    QStringList lines;
    std::optional<QString> busy;         // a busy box to show, its worker waiting
    std::optional<int16_t> code;         // the archive is checked
    ReportFailure failure;               // what the library's report says failed
    QByteArray report;                   // the library's, when the run asks for reports
    std::optional<FileIdentity> checked; // the file the check read
    bool dropped = false;                // given back unchecked: the stop came before it began
    double seconds = 0;
    std::optional<Format> format; // whose check line came
    QString checkedAt;
};

// `everyMember`: the report gives every member's fate, which the result lists.
ArchiveResult checkedResult(int16_t depth, const Pending& p, const VerdictDetail& detail,
                            bool switchedOff, bool everyMember) {
    const ReportFailure& failure = p.failure;
    ArchiveResult r;
    r.path = p.path;
    r.format = p.format;
    r.depth = depth;
    r.verdict = switchedOff ? ArchiveVerdict::Off : verdictOf(*p.code);
    r.code = p.code;
    r.result = Result_Line(*p.code).remove(0, 1); // the indent, an ideographic space
    r.movedTo = detail.movedTo;
    r.seconds = p.seconds;
    if (p.checked) {
        r.size = p.checked->size;
        r.modifiedNs = p.checked->modifiedSeconds * 1'000'000'000 + p.checked->modifiedNanoseconds;
    }
    r.checkedAt = p.checkedAt;
    r.member = failure.member;
    r.reason = failure.reason;
    r.inside = failure.inside;
    r.reasonId = failure.reasonId;
    r.reasonParams = failure.reasonParams;
    if (everyMember) r.members = readLibraryReport(p.report).members;
    return r;
}

// An archive the library never looked at because the settings switch its format off.
bool switchedOff(const QString& path, int16_t code, const Settings& settings) {
    return (code == -1 || code == -2) && formatSwitchedOff(path, settings);
}

class ListSource : public EntrySource {
  public:
    explicit ListSource(const QStringList& list) : list_(list) {}
    std::optional<RunEntry> next() override {
        if (at_ == list_.size()) return std::nullopt;
        return RunEntry{list_[at_++], std::nullopt};
    }

  private:
    const QStringList& list_;
    qsizetype at_ = 0;
};

} // namespace

CheckRun::Result CheckRun::run(const QStringList& entries, int16_t depth, std::stop_token stop,
                               std::stop_token now) {
    ListSource source(entries);
    QStringList remaining;
    Result result = run(source, depth, std::move(stop), std::move(now), &remaining);
    result.remaining = std::move(remaining);
    return result;
}

CheckRun::Result CheckRun::run(EntrySource& source, int16_t depth, std::stop_token stop,
                               std::stop_token now) {
    return run(source, depth, std::move(stop), std::move(now), nullptr);
}

CheckRun::Result CheckRun::run(EntrySource& first, int16_t depth, std::stop_token stop,
                               std::stop_token now, QStringList* remaining) {
    host_.clearLog();
    Result result;
    const MoveFolder out = outputFolder(settings_, depth);
    EntrySource* source = &first;
    QStringList further;
    std::optional<ListSource> furtherSource;
    int kept = 0; // entries the rounds so far left in the list
    for (;;) {
        kept = checkRound(*source, depth, out, kept, stop, now, result, remaining);
        host_.removePassedEntries();
        if (stop.stop_requested()) break;
        further = host_.nextEntries();
        if (further.isEmpty()) break;
        furtherSource.emplace(further);
        source = &*furtherSource;
    }
    result.aborted = stop.stop_requested();
    host_.AddExec(result.aborted ? QStringLiteral("中断しました")
                                 : QStringLiteral("全て終了しました"));
    return result;
}

// The host's places of a round's entries follow the `base` entries earlier rounds left in the
// list (the failed ones); returns how many the list holds after this round.
int CheckRun::checkRound(EntrySource& source, int16_t depth, const MoveFolder& out, int base,
                         std::stop_token stop, std::stop_token now, Result& result,
                         QStringList* remaining) {
    host_.selectAllEntries();
    int kept = base;
    int read = 0;               // entries read from the source: the run's list so far
    int shown = 0;              // entries whose lines and verdict are shown: the head of the run
    std::deque<Pending> window; // the entries [shown, read)
    const int workers = workerCount(options_.jobs, std::numeric_limits<int>::max());
    HandOutOrder order(workers); // the entries of the window still to hand out
    bool exhausted = false;
    // Entries are read ahead of those handed out: a few always, so that the pool knows whether
    // more are coming (its share of threads and the last archives depend on it), and, where the
    // source has them at hand, a few more at each hand-out up to the bound, so that a large
    // archive further down the list is seen, and begun, early.
    const auto readAhead = [&](int wanted, int more) {
        while (!exhausted && read - shown < mostAhead_ + wanted &&
               (order.waiting() < wanted || (more-- > 0 && source.ready()))) {
            std::optional<RunEntry> entry = source.next();
            if (!entry) {
                exhausted = true;
                break;
            }
            Pending& p = window.emplace_back();
            p.path = std::move(entry->path);
            p.known = std::move(entry->known);
            if (!p.known) {
                const std::optional<FileIdentity> file = identityOf(p.path);
                order.add(read, file ? file->size : 0);
            }
            ++read;
        }
    };
    const auto leaveUnchecked = [&](int i, const QString& path) {
        ++kept;
        host_.entryUnchecked(base + i);
        ++result.counts.unchecked;
        if (remaining) *remaining << path;
        ArchiveResult unchecked;
        unchecked.path = path;
        unchecked.depth = depth;
        host_.archiveReported(base + i, unchecked);
    };
    const auto reportKnown = [&](int i, const ArchiveResult& known) {
        ++result.counts.known;
        host_.entryChecked(base + i, 0);
        host_.archiveReported(base + i, known);
    };

    readAhead(workers + 1, 0);
    if (!window.empty()) {
        WorkerPool pool(options_, settings_, workerCount(options_.jobs, read), stop, now);
        // What the pool sees as still to hand out: all of it once the source has ended.
        const auto waiting = [&] {
            return exhausted ? qsizetype(order.waiting())
                             : std::numeric_limits<qsizetype>::max() / 2;
        };
        int inPool = 0; // handed to a worker and not yet done or given back
        bool stopped = false;
        host_.scrollToEntry(base);
        for (;;) {
            // Hands out no archive before what has come in is shown, so that with one worker the
            // run goes archive by archive as a serial run does.
            while (!stopped) {
                const std::optional<int> entry = order.next(shown + mostAhead_);
                if (!entry || !pool.hasRoom(waiting())) break;
                host_.yieldToEvents();
                if (stop.stop_requested()) {
                    stopped = true;
                    break;
                }
                Pending& p = window[size_t(*entry - shown)];
                pool.check(*entry, encodeFileName(p.path), depth);
                p.handedOut = true;
                order.remove(*entry);
                ++inPool;
                readAhead(workers + 1, kReadAheadPerHandOut);
            }
            host_.archivesBeingChecked(pool.checking());
            if (window.empty()) break; // all shown, or stopped with nothing in flight

            while (inPool > 0) {
                const WorkerPool::Event event = pool.next();
                Pending& p = window[size_t(event.entry - shown)];
                if (event.kind == WorkerPool::Event::Line) {
                    if (!p.format) p.format = formatOfCheckLine(event.text);
                    p.lines << event.text;
                }
                if (event.kind == WorkerPool::Event::Busy) p.busy = event.text;
                if (event.kind == WorkerPool::Event::Dropped) {
                    p.dropped = true;
                    --inPool;
                }
                if (event.kind == WorkerPool::Event::Done) {
                    p.code = event.code;
                    p.failure = reportFailure(event.report);
                    p.report = event.report;
                    p.checked = event.checked;
                    p.seconds = event.seconds;
                    p.checkedAt =
                        reportTime(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
                    --inPool;
                }
                if (!pool.hasEvent()) break;
            }

            // Show what the head of the run has come to, and every archive after it that is
            // done too.
            while (!window.empty()) {
                Pending& head = window.front();
                if (head.known) {
                    reportKnown(shown, *head.known);
                } else if (!head.handedOut) {
                    // Not begun: after a stop it never is.
                    if (!stopped) break;
                    order.remove(shown);
                    leaveUnchecked(shown, head.path);
                } else if (head.dropped || (head.code && now.stop_requested())) {
                    // Given up with the others once the stop is for now: a verdict that came in
                    // but is not shown yet is not acted on (no move begins after the stop).
                    leaveUnchecked(shown, head.path);
                } else {
                    for (const QString& line : std::as_const(head.lines))
                        host_.AddExec(line);
                    head.lines.clear();
                    if (head.busy) {
                        host_.showBusy(*head.busy);
                        head.busy.reset();
                        pool.busyClosed(shown);
                    }
                    if (!head.code) break;
                    VerdictDetail detail;
                    const int16_t verdict = Arc_Verdict(
                        head.path, depth, *head.code, settings_, out, host_, head.checked, &detail,
                        showReports_ ? head.report : QByteArray(), head.report);
                    const bool off = switchedOff(head.path, *head.code, settings_);
                    result.counts.add(*head.code, detail, off);
                    host_.entryChecked(base + shown, verdict);
                    host_.archiveReported(base + shown, checkedResult(depth, head, detail, off,
                                                                      options_.everyMember));
                    if (verdict != 0) {
                        ++kept;
                        if (remaining) *remaining << head.path;
                    }
                }
                window.pop_front();
                ++shown;
                if (!window.empty()) host_.scrollToEntry(base + shown);
            }
            // The window may have emptied with the source not: read on.
            if (!stopped) readAhead(workers + 1, 0);
        }
    }
    // What a stop left before it was handed out, and the rest of the source.
    for (;;) {
        std::optional<RunEntry> entry = exhausted ? std::nullopt : source.next();
        if (!entry) break;
        if (entry->known)
            reportKnown(shown++, *entry->known);
        else
            leaveUnchecked(shown++, entry->path);
    }
    return kept;
}
