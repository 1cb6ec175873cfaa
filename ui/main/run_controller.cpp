#include "ui/main/run_controller.h"

#include "check/log_model.h"
#include "ui/widgets/prompter.h"
#include <QCoreApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <future>
#include <mutex>
#include <vector>

// Each call of the worker is queued for the user-interface thread, which runs them in order, in
// batches at most about every 16 ms: a repaint per archive would cost more than checking it, and
// a thread switch per log line would slow the worker. showBusy waits until the box is closed, as
// the driver expects.
namespace {
constexpr int kBatchIntervalMs = 16;
}

class RunController::Host : public CheckHost {
  public:
    Host(QObject& context, RunView view) : context_(context), view_(view) {
        batchTimer_.setSingleShot(true);
        batchTimer_.setInterval(kBatchIntervalMs);
        QObject::connect(&batchTimer_, &QTimer::timeout, &context_, [this] { drain(); });
    }

    void AddExec(const QString& line) override {
        post([this, line] { view_.log.AddExec(line); });
    }
    void clearLog() override {
        post([this] {
            view_.log.clear();
            progress_ = 0;
        });
    }
    void selectAllEntries() override {
        post([this] { view_.entries.selectAll(); });
    }
    void scrollToEntry(int i) override {
        post([this, i] {
            if (QListWidgetItem* item = view_.entries.item(i))
                view_.entries.scrollToItem(item, QAbstractItemView::PositionAtTop);
            progress_ = i + 1;
        });
    }
    void entryChecked(int i, int16_t verdict) override {
        if (verdict != 0) return;
        post([this, i] {
            if (QListWidgetItem* item = view_.entries.item(i)) item->setSelected(false);
        });
    }
    // One rebuild instead of a removal per entry: the list may hold thousands.
    void removePassedEntries() override {
        post([this] {
            QStringList kept;
            for (int i = 0; i < view_.entries.count(); ++i)
                if (view_.entries.item(i)->isSelected()) kept << view_.entries.item(i)->text();
            view_.entries.clear();
            view_.entries.addItems(kept);
            view_.entries.selectAll();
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

    // `now`: hands the batch over at once (the end of the run, the busy box) instead of with the
    // next tick.
    void post(std::function<void()> call, bool now = false) {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            wake = pending_.empty();
            pending_.push_back(std::move(call));
        }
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

  private:
    void drain() {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard lock(mutex_);
            calls.swap(pending_);
        }
        for (const auto& call : calls)
            call();
        // Once a batch: a progress bar repaints itself at once on every new value.
        if (progress_ != view_.progress.value()) view_.progress.setValue(progress_);
    }

    QObject& context_;
    RunView view_;
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    QTimer batchTimer_; // user-interface thread only
    int progress_ = 0;  // user-interface thread only
};

RunController::RunController(const Settings& settings, const QString& libraryFolder, RunView view)
    : settings_(settings), libraryFolder_(libraryFolder),
      host_(std::make_unique<Host>(*this, view)) {}

RunController::~RunController() {
    cancelAndWait();
}

void RunController::start(const QStringList& entries, int16_t depth,
                          std::function<void(const RunCounts&)> finished) {
    running_ = true;
    PoolOptions pool = poolOptions(settings_);
    pool.libraryFolder = libraryFolder_;
    // A new thread, so a new stop state: a click on btnCancel after the last run ended cannot
    // reach this one.
    thread_ = std::jthread([this, entries, depth, pool,
                            finished = std::move(finished)](std::stop_token stop) {
        const RunCounts counts = CheckRun(settings_, *host_, pool).run(entries, depth, stop).counts;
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

void RunController::cancelAndWait() {
    if (!running_) return;
    cancel();
    while (running_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
