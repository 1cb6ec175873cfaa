// The menu commands: Exit, the three dialogs, log copy and save, font and help, and the buttons
// of the top bar.
#include "ui/main/frm_main.h"

#include "app/settings.h"
#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_default.h"
#include "ui/dialogs/frm_option.h"
#include "ui/main/run_controller.h"
#include "ui/main/source_browser.h"
#include "ui/widgets/help_viewer.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/user_font.h"
#include "util/file_system.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

namespace {

constexpr int kMinFontSize = 8;
constexpr int kMaxFontSize = 10;
const QString kLogSuffix = QStringLiteral("LOG");
const QString kLogFilter = QStringLiteral("LogFile(*.LOG);;全てのファイル(*.*)");

// Every line followed by CR LF, the last one too.
QByteArray logText(const LogModel& log) {
    QByteArray text;
    for (int i = 0; i < log.count(); ++i)
        text += log.line(i).toUtf8() + "\r\n";
    return text;
}

int helpContextOf(const QObject* object) {
    return object ? object->property("helpContext").toInt() : 0;
}

} // namespace

void frmMain::connectCommands() {
    for (int i = 0; i < 3; ++i)
        connect(btnUnall[i], &QPushButton::clicked, this, [this, i] { startRun(i); });
    connect(btnCancel, &QPushButton::clicked, this, &frmMain::cancelPressed);
    connect(mnuExit, &QAction::triggered, this, &frmMain::Exit);
    connect(mnuFont, &QAction::triggered, this, &frmMain::fontCommand);
    connect(mnuLogCopy, &QAction::triggered, this, &frmMain::logCopy);
    connect(mnuLogSave, &QAction::triggered, this, &frmMain::logSave);
    connect(mnuLogReport, &QAction::triggered, this, &frmMain::reportSave);
    // Switched on, the depth the settings had, or three levels; switched off, none. The menu is
    // locked during a run, so a run's settings never change under it.
    connect(mnuLogNested, &QAction::toggled, this, [this](bool on) {
        if (settings_.nested.depth > 0) nestedDepth_ = settings_.nested.depth;
        settings_.nested.depth = on ? nestedDepth_ : int16_t(0);
    });
    connect(mnuDefault, &QAction::triggered, this, [this] { loadDefault().showModal(); });
    connect(mnuOption, &QAction::triggered, this, [this] { loadOption().showModal(); });
    connect(pnlLeft, &SourceBrowser::optionsWanted, mnuOption, &QAction::trigger);
    connect(mnuHelp, &QAction::triggered, this, &frmMain::helpCommand);
    connect(mnuAbout, &QAction::triggered, this, [this] { loadAbout().showModal(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &frmMain::helpKey);
    // The open (&L)og menu is a window of its own and gets its keys itself.
    mnuLog->installEventFilter(this);
}

void frmMain::Exit() {
    unloadDialogs();
    close();
}

// A dialog that was never loaded is skipped; each one writes its position keys as it goes.
void frmMain::unloadDialogs() {
    defaultDialog.reset();
    optionDialog.reset();
    aboutDialog.reset();
}

frmDefault& frmMain::loadDefault() {
    if (!defaultDialog) defaultDialog = std::make_unique<frmDefault>(settings_, store_, this);
    return *defaultDialog;
}

// After a confirmed change the file list and the lists start again from the new formats.
frmOption& frmMain::loadOption() {
    if (!optionDialog)
        optionDialog = std::make_unique<frmOption>(
            settings_, store_,
            [this] {
                pnlLeft->Pattern_Make();
                Clear_Cbx();
            },
            this);
    return *optionDialog;
}

frmAbout& frmMain::loadAbout() {
    if (!aboutDialog) aboutDialog = std::make_unique<frmAbout>(settings_, store_, this);
    return *aboutDialog;
}

void frmMain::logCopy() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (log_.count() == 0) return;
    clipboard->setText(QString::fromUtf8(logText(log_)));
}

void frmMain::logSave() {
    const std::optional<QString> fileName = prompter_.saveFileName(this, kLogSuffix, kLogFilter);
    if (!fileName || fileName->isEmpty()) return;
    Log_Save(*fileName);
}

void frmMain::Log_Save(const QString& fileName) {
    if (log_.count() != 0) saveText(fileName, logText(log_));
}

// Written through a temporary file that replaces the old one only when complete, so a failure
// never leaves an existing file half overwritten.
void frmMain::saveText(const QString& fileName, const QByteArray& text) {
    if (pathExists(fileName) &&
        !prompter_.question(this,
                            QStringLiteral("ファイルが存在しています。上書きしてよろしいですか。")))
        return;
    if (!replaceFile(fileName, text))
        prompter_.information(this, QStringLiteral("セーブできませんでした"));
}

// A new choice takes effect on the dialogs when they are next loaded, on the main window at the
// next start.
void frmMain::fontCommand() {
    const std::optional<QFont> chosen =
        prompter_.font(this, userFont(settings_), kMinFontSize, kMaxFontSize);
    if (!chosen) return;
    const int size = qRound(chosen->pointSizeF());
    if (chosen->family() == settings_.Font_Name && size == settings_.Font_Size &&
        chosen->bold() == settings_.Font_Bold && chosen->italic() == settings_.Font_Italic)
        return;
    settings_.Font_Name = chosen->family();
    settings_.Font_Size = int16_t(size);
    settings_.Font_Bold = chosen->bold();
    settings_.Font_Italic = chosen->italic();
    unloadDialogs();
    prompter_.information(this, QStringLiteral("メインフォームのフォントは次回より変更します。"));
}

void frmMain::helpCommand() {
    WinHelp(this, HELP_CONTENTS, 0);
}

// The topic of the highlighted menu item (an item of (&L)og has none: its menu's), else the
// window's.
void frmMain::helpKey() {
    int context = kMainHelpContext;
    if (mnuLog->isVisible())
        context = helpContextOf(mnuLog->menuAction());
    else if (QAction* item = menuBar()->activeAction())
        context = helpContextOf(item);
    WinHelp(this, HELP_CONTEXT, context ? context : kMainHelpContext);
}
