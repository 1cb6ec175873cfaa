// The check run as the window sees it: the lock, the worker, the unlock.
#include "ui/main/frm_main.h"

#include "ui/main/log_list.h"
#include "ui/main/run_controller.h"
#include "ui/main/run_summary.h"
#include "ui/main/source_browser.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/fitted_label.h"
#include "ui/widgets/prompter.h"
#include "util/file_name.h"
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

bool frmMain::runInProgress() const {
    return run_ && run_->running();
}

void frmMain::startRun(int depth) {
    const QStringList entries = pnlLeft->entries();
    if (runInProgress() || entries.isEmpty()) return;
    // Without its worker program a run could check nothing, and every archive would fail as if
    // its library had died: the installation is at fault, and the box says so.
    PoolOptions where;
    where.workerPath = workerPath_;
    const QString worker = workerExecutable(where);
    if (const WorkerFault fault = workerFault(worker); fault != WorkerFault::None) {
        prompter_.information(this,
                              (fault == WorkerFault::Missing
                                   ? QStringLiteral("検査用プログラムが見つかりませんでした\n%1")
                                   : QStringLiteral("検査用プログラムを起動できませんでした\n%1"))
                                  .arg(displayName(worker)));
        return;
    }
    for (QPushButton* b : btnUnall)
        b->setEnabled(false);
    setLocked(true);
    pnlLeft->flbFileIn->clearSelection();
    // The files waiting beyond the list are checked by the same run, as it gets to them.
    prgRun->setRange(0, int(entries.size() + pnlLeft->queue().size()));
    prgRun->setValue(0);
    lblSummary->hide();
    showDetail(nullptr);
    prgRun->show();
    if (!run_) {
        run_ = std::make_unique<RunController>(settings_, libraryFiles(archivers_), workerPath_,
                                               RunView{*pnlLeft->ltbKaitouIn, log_, report_,
                                                       *prgRun, *this, prompter_,
                                                       [this] { return pnlLeft->refill(); }});
        connect(run_.get(), &RunController::beingCheckedChanged, this, &frmMain::showStopping);
    }
    run_->start(entries, int16_t(depth), [this](const RunCounts& counts) { runFinished(counts); });
}

// The first press stops handing out archives and waits for those being checked; the second gives
// them up at once.
void frmMain::cancelPressed() {
    if (!runInProgress()) return;
    if (run_->cancelled())
        run_->stopNow();
    else
        run_->cancel();
    showStopping();
}

// btnCancel tells what a stop waits for.
void frmMain::showStopping() {
    if (!runInProgress() || !run_->cancelled()) {
        btnCancel->setText(kCancelCaption);
        btnCancel->setToolTip(kCancelTip);
        return;
    }
    if (run_->stoppingNow()) {
        btnCancel->setText(QStringLiteral("中断中"));
        btnCancel->setToolTip(QStringLiteral("検査中の圧縮ファイルを打ち切っています"));
        btnCancel->setEnabled(false);
        return;
    }
    const int archives = run_->beingChecked();
    btnCancel->setText(QStringLiteral("中断中 (%1)").arg(archives));
    btnCancel->setToolTip(QStringLiteral("検査中の %1 個の圧縮ファイルが終わるのを待っています。\n"
                                         "もう一度押すと待たずに中断します"
                                         "（検査中のファイルは未検査のまま残ります）")
                              .arg(archives));
}

void frmMain::runFinished(const RunCounts& counts) {
    lstExec->flush();
    prgRun->hide();
    setLocked(false);
    showStopping();
    pnlLeft->markChecked(report_.checkedPaths());
    pnlLeft->refill();                   // the room the passed ones left, after a stop
    pnlLeft->ltbKaitouIn->scrollToTop(); // the run left it at the last entry checked
    pnlLeft->Path_Check();
    Check_Enable();
    // After the list has taken its last change of the run.
    lblSummary->setForms(summaryForms(counts));
    lblSummary->show();
    emit runEnded();
    if (closeAfterRun_ && !asking_)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
