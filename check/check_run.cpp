#include "check/check_run.h"

#include "check/relocation.h"
#include "check/result_msg.h"
#include "util/file_name.h"
#include <optional>

namespace {

// What the workers have said of one archive and the run has not shown yet.
struct Pending {
    QStringList lines;
    std::optional<QString> busy;         // a busy box to show, its worker waiting
    std::optional<int16_t> code;         // the archive is checked
    QByteArray report;                   // the library's, when the run asks for reports
    std::optional<FileIdentity> checked; // the file the check read
    bool dropped = false;                // given back unchecked: the stop came before it began
    double seconds = 0;
    std::optional<Format> format; // whose check line came
};

ArchiveResult checkedResult(const QString& path, int16_t depth, const Pending& p,
                            const VerdictDetail& detail) {
    const ReportFailure failure = reportFailure(p.report);
    return ArchiveResult{
        path,           p.format,
        depth,          verdictOf(*p.code),
        p.code,         Result_Line(*p.code).remove(0, 1), // the indent, an ideographic space
        failure.member, failure.reason,
        detail.movedTo, p.seconds};
}

} // namespace

CheckRun::Result CheckRun::run(const QStringList& entries, int16_t depth, std::stop_token stop) {
    host_.clearLog();
    host_.selectAllEntries();
    Result result;
    const auto leaveUnchecked = [&](int i) {
        host_.entryUnchecked(i);
        ++result.counts.unchecked;
        result.remaining << entries[i];
        ArchiveResult unchecked;
        unchecked.path = entries[i];
        unchecked.depth = depth;
        host_.archiveReported(i, unchecked);
    };
    const int count = int(entries.size());
    int started = 0; // entries handed to a worker
    int shown = 0;   // entries whose lines and verdict are shown: the head of the run
    if (count > 0) {
        WorkerPool pool(options_, settings_, workerCount(options_.jobs, count), stop);
        const MoveFolder out = outputFolder(settings_, depth);
        std::vector<Pending> pending(static_cast<size_t>(count));
        bool stopped = false;
        host_.scrollToEntry(0);
        for (;;) {
            // Hands out no archive before what has come in is shown, so that with one worker the
            // run goes archive by archive as a serial run does.
            while (!stopped && started < count && pool.hasRoom(count - started)) {
                host_.yieldToEvents();
                if (stop.stop_requested()) {
                    stopped = true;
                    break;
                }
                pool.check(started, encodeFileName(entries[started]), depth);
                ++started;
            }
            if (shown == started) break; // all shown, or stopped with nothing in flight

            do {
                const WorkerPool::Event event = pool.next();
                Pending& p = pending[size_t(event.entry)];
                if (event.kind == WorkerPool::Event::Line) {
                    if (!p.format) p.format = formatOfCheckLine(event.text);
                    p.lines << event.text;
                }
                if (event.kind == WorkerPool::Event::Busy) p.busy = event.text;
                if (event.kind == WorkerPool::Event::Dropped) p.dropped = true;
                if (event.kind == WorkerPool::Event::Done) {
                    p.code = event.code;
                    p.report = event.report;
                    p.checked = event.checked;
                    p.seconds = event.seconds;
                }
            } while (pool.hasEvent());

            // Show what the head of the run has come to, and every archive after it that is
            // done too.
            while (shown < started) {
                Pending& head = pending[size_t(shown)];
                if (head.dropped) {
                    leaveUnchecked(shown++);
                    continue;
                }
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
                const int16_t verdict =
                    Arc_Verdict(entries[shown], depth, *head.code, settings_, out, host_,
                                head.checked, &detail, showReports_ ? head.report : QByteArray());
                result.counts.add(*head.code, detail);
                host_.entryChecked(shown, verdict);
                host_.archiveReported(shown, checkedResult(entries[shown], depth, head, detail));
                if (verdict != 0) result.remaining << entries[shown];
                pending[size_t(shown)] = Pending();
                if (++shown < count) host_.scrollToEntry(shown);
            }
        }
    }
    // What a stop left before it was handed out.
    while (shown < count)
        leaveUnchecked(shown++);
    host_.removePassedEntries();
    result.aborted = stop.stop_requested();
    host_.AddExec(result.aborted ? QStringLiteral("中断しました")
                                 : QStringLiteral("全て終了しました"));
    return result;
}
