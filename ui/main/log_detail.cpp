// The detail of a failure beside the log's caption, and the saved report of the last run.
#include "ui/main/log_detail.h"

#include "check/log_model.h"
#include "check/reason_japanese.h"
#include "check/run_report.h"
#include "ui/main/frm_main.h"
#include "ui/main/log_list.h"
#include "ui/main/source_browser.h"
#include "ui/widgets/fitted_label.h"
#include "ui/widgets/prompter.h"
#include "util/file_name.h"
#include "util/path.h"
#include <QListWidget>

namespace {
const QString kReportSuffix = QStringLiteral("TSV");
const QString kReportFilter = QStringLiteral("TSV(*.TSV);;全てのファイル(*.*)");
} // namespace

// The reason in the window's language, made from the report's identifier and parameters; a
// failure whose library recorded no reason keeps the text that says so.
QStringList detailForms(const ArchiveResult& result) {
    QString why = result.reasonId.isEmpty()
                      ? result.reason
                      : japaneseReasonText(result.reasonId, result.reasonParams);
    if (why.isEmpty()) return {};
    // A member inside an archive inside the archive is named by the path down to it.
    if (!result.member.isEmpty())
        why = QStringLiteral("格納ファイル「") + displayName(memberPath(result)) +
              QStringLiteral("」: ") + why;
    return {displayName(Name_Get(result.path)) + QStringLiteral("　") + why, why};
}

void frmMain::connectDetail() {
    connect(lstExec->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (runInProgress()) return; // the log follows its newest line
                showDetail(current.isValid() ? report_.atLine(current.row() + log_.dropped())
                                             : nullptr);
            });
    connect(pnlLeft->ltbKaitouIn, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) {
                if (runInProgress()) return;
                showDetail(current ? report_.forPath(current->text()) : nullptr);
            });
}

void frmMain::showDetail(const ArchiveResult* result) {
    lblDetail->setForms(result ? detailForms(*result) : QStringList());
}

void frmMain::reportSave() {
    const std::optional<QString> fileName =
        prompter_.saveFileName(this, kReportSuffix, kReportFilter);
    if (!fileName || fileName->isEmpty()) return;
    Report_Save(*fileName);
}

// As Log_Save: nothing without a run, and a question before replacing a file.
void frmMain::Report_Save(const QString& fileName) {
    if (!report_.isEmpty()) saveText(fileName, report_.text(ReportFormat::Tsv));
}
