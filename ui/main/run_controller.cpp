#include "ui/main/run_controller.h"

#include "check/log_model.h"
#include "check/run_report.h"
#include "ui/widgets/prompter.h"
#include <QCoreApplication>
#include <QItemSelection>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <future>
#include <mutex>
#include <vector>

// Each call of the run's thread is queued for the user-interface thread, which runs them in
// order, in batches at most about every 16 ms: a repaint per archive would cost more than
// checking it, and a thread switch per log line would slow the run. Within a batch the log lines,
// the deselections of passed entries and the scrolling (which touch different things) are each
// gathered into one call: one insertion into the log, one change of the selection, one scroll.
// showBusy waits until the box is closed, as the driver expects.
namespace {
constexpr int kBatchIntervalMs = 16;
}

class RunController::Host : public CheckHost {
  public:
    Host(QObject& context, RunView view, std::function<void(int)> onBeingChecked)
        : context_(context), view_(std::move(view)), onBeingChecked_(std::move(onBeingChecked)) {
        batchTimer_.setSingleShot(true);
        batchTimer_.setInterval(kBatchIntervalMs);
        QObject::connect(&batchTimer_, &QTimer::timeout, &context_, [this] { drain(); });
    }

    void AddExec(const QString& line) override {
        ++lines_;
        gather([&](Gathered& g) { g.lines << line; });
    }
    void clearLog() override {
        lines_ = reportedLines_ = 0;
        post([this] {
            view_.log.clear();
            view_.report.clear();
            progress_ = 0;
        });
    }
    // The archive's lines are those since the previous archive's result.
    void archiveReported(int, const ArchiveResult& result) override {
        gather([&](Gathered& g) { g.results.push_back({result, reportedLines_, lines_}); });
        reportedLines_ = lines_;
    }
    void selectAllEntries() override {
        post([this] {
            view_.entries.selectAll();
            unchecked_.clear();
        });
    }
    void scrollToEntry(int i) override {
        gather([&](Gathered& g) { g.scrollTo = i; });
    }
    void entryChecked(int i, int16_t verdict) override {
        gather([&](Gathered& g) {
            ++g.finished;
            if (verdict == 0) g.passed.push_back(i);
        });
    }
    void entryUnchecked(int i) override {
        gather([&](Gathered& g) { g.unchecked.push_back(i); });
    }
    // One rebuild instead of a removal per entry: the list may hold thousands. The failed entries
    // end selected, the unchecked ones not: they read apart, and btnOneDel takes exactly the
    // failed ones away, leaving the rest for the next run.
    void removePassedEntries() override {
        post([this] {
            QStringList kept;
            std::vector<int> unchecked; // their places among the kept
            size_t next = 0;            // in unchecked_, which is in list order
            for (int i = 0; i < view_.entries.count(); ++i) {
                if (!view_.entries.item(i)->isSelected()) continue;
                if (next < unchecked_.size() && unchecked_[next] == i) {
                    unchecked.push_back(int(kept.size()));
                    ++next;
                }
                kept << view_.entries.item(i)->text();
            }
            view_.entries.clear();
            view_.entries.addItems(kept);
            view_.entries.selectAll();
            deselect(unchecked);
            unchecked_.clear();
        });
    }
    void showBusy(const QString& text) override {
        std::promise<void> closed;
        post(
            [this, text, &closed] {
                view_.prompter.information(&view_.window, text);
                closed.set_value();
            },
            true);
        closed.get_future().wait();
    }
    QStringList nextEntries() override {
        if (!view_.nextEntries) return {};
        std::promise<QStringList> added;
        post([this, &added] { added.set_value(view_.nextEntries()); }, true);
        return added.get_future().get();
    }
    void archivesBeingChecked(int archives) override {
        gather([&](Gathered& g) { g.beingChecked = archives; });
    }

    // `now`: hands the batch over at once (the end of the run, the busy box) instead of with the
    // next tick.
    void post(std::function<void()> call, bool now = false) {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            wake = pending_.empty();
            pending_.push_back(Call{std::move(call), {}});
        }
        wakeUp(now || wake, now);
    }

  private:
    // What a batch gathers between two other calls.
    struct Reported {
        ArchiveResult result;
        qsizetype firstLine;
        qsizetype endLine;
    };
    struct Gathered {
        QStringList lines;
        std::vector<Reported> results;
        std::vector<int> passed;    // entries to deselect
        std::vector<int> unchecked; // entries a stop left
        int finished = 0;           // archives that got their verdict
        int scrollTo = -1;          // the entry to scroll to the top, the latest asked
        int beingChecked = -1;      // archives in the workers, the latest told
    };
    struct Call {
        std::function<void()> call; // empty: the gathered calls
        Gathered gathered;
    };

    template <typename F> void gather(F add) {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            wake = pending_.empty();
            if (wake || pending_.back().call) pending_.push_back(Call{});
            add(pending_.back().gathered);
        }
        wakeUp(wake, false);
    }

    void wakeUp(bool wake, bool now) {
        if (now)
            QMetaObject::invokeMethod(
                &context_, [this] { drain(); }, Qt::QueuedConnection);
        else if (wake)
            QMetaObject::invokeMethod(
                &context_,
                [this] {
                    if (!batchTimer_.isActive()) batchTimer_.start();
                },
                Qt::QueuedConnection);
    }

    void deselect(const std::vector<int>& rows) {
        if (rows.empty()) return;
        QItemSelection selection;
        for (const int i : rows) {
            const QModelIndex index = view_.entries.model()->index(i, 0);
            selection.select(index, index);
        }
        view_.entries.selectionModel()->select(selection, QItemSelectionModel::Deselect);
    }

    void show(const Gathered& g) {
        view_.log.append(g.lines);
        for (const Reported& r : g.results)
            view_.report.add(r.result, r.firstLine, r.endLine);
        deselect(g.passed);
        unchecked_.insert(unchecked_.end(), g.unchecked.begin(), g.unchecked.end());
        progress_ += g.finished;
        if (g.beingChecked >= 0) onBeingChecked_(g.beingChecked);
        if (g.scrollTo >= 0) {
            if (QListWidgetItem* item = view_.entries.item(g.scrollTo))
                view_.entries.scrollToItem(item, QAbstractItemView::PositionAtTop);
        }
    }

    void drain() {
        std::vector<Call> calls;
        {
            const std::lock_guard lock(mutex_);
            calls.swap(pending_);
        }
        for (const Call& c : calls) {
            if (c.call)
                c.call();
            else
                show(c.gathered);
        }
        // Once a batch: a progress bar repaints itself at once on every new value.
        if (progress_ != view_.progress.value()) view_.progress.setValue(progress_);
    }

    QObject& context_;
    RunView view_;
    std::function<void(int)> onBeingChecked_;
    std::mutex mutex_;
    std::vector<Call> pending_;
    // Run thread only:
    qsizetype lines_ = 0;         // the lines of the run so far
    qsizetype reportedLines_ = 0; // those of the archives reported
    // User-interface thread only:
    QTimer batchTimer_;
    int progress_ = 0;           // archives finished, the one being checked not among them
    std::vector<int> unchecked_; // entries the run left unchecked, in list order
};

RunController::RunController(const Settings& settings, const LibraryFiles& libraries,
                             const QString& workerPath, RunView view)
    : settings_(settings), libraries_(libraries), workerPath_(workerPath),
      host_(std::make_unique<Host>(*this, std::move(view), [this](int archives) {
          if (archives == beingChecked_) return;
          beingChecked_ = archives;
          emit beingCheckedChanged(archives);
      })) {}

RunController::~RunController() {
    cancelAndWait();
}

void RunController::start(const QStringList& entries, int16_t depth,
                          std::function<void(const RunCounts&)> finished) {
    running_ = true;
    beingChecked_ = 0;
    now_ = std::stop_source();
    PoolOptions pool = poolOptions(settings_);
    pool.libraries = libraries_;
    pool.workerPath = workerPath_;
    // A new thread, so a new stop state: a click on btnCancel after the last run ended cannot
    // reach this one.
    thread_ = std::jthread([this, entries, depth, pool, now = now_.get_token(),
                            finished = std::move(finished)](std::stop_token stop) {
        const RunCounts counts =
            CheckRun(settings_, *host_, pool).run(entries, depth, stop, now).counts;
        // Queued behind every line of the run, so the window sees the end last.
        host_->post(
            [this, finished, counts] {
                thread_.join();
                running_ = false;
                finished(counts);
            },
            true);
    });
}

void RunController::cancel() {
    thread_.request_stop();
}

void RunController::stopNow() {
    cancel();
    now_.request_stop();
}

void RunController::cancelAndWait() {
    if (!running_) return;
    cancel();
    while (running_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
