// The main window's load (the start-up sequence after the "/U" test) and its close handling.
#include "ui/main/frm_main.h"

#include "app/settings.h"
#include "app/settings_store.h"
#include "app/window_keys.h"
#include "ui/main/run_controller.h"
#include "ui/main/source_browser.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/folder_list.h"
#include "ui/widgets/help_viewer.h"
#include "ui/widgets/placement.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/twips.h"
#include "util/file_name.h"
#include <QCloseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <cstdio>
#include <optional>

namespace {

const QStringView kPlacementKeys[4] = {kMainWindowKeys.left, kMainWindowKeys.top,
                                       kMainWindowKeys.width, kMainWindowKeys.height};
const int kPlacementDefaults[4] = {kWindowPositionDefault, kWindowPositionDefault,
                                   kWindowSizeDefault, kWindowSizeDefault};

enum StoredState { Normal = 0, Minimised = 1, Maximised = 2 };

int storedState(Qt::WindowStates states) {
    if (states & Qt::WindowMinimized) return Minimised;
    if (states & Qt::WindowMaximized) return Maximised;
    return Normal;
}

Qt::WindowStates windowStates(int stored) {
    if (stored == Minimised) return Qt::WindowMinimized;
    if (stored == Maximised) return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

} // namespace

void frmMain::load(const QStringList& commandFiles) {
    setWindowTitle(QStringLiteral("Tessarine for Win16"));
    Setting_Load(settings_, store_);
    // Checked as the settings say, without its toggle changing them.
    {
        const QSignalBlocker quiet(mnuLogNested);
        mnuLogNested->setChecked(settings_.nested.depth > 0);
    }
    Dll_Check(settings_, archivers_, archiverFolder_);
    for (const QString& problem : libraryProblems(settings_))
        std::fprintf(stderr, "tessarine: cannot load %s\n", problem.toUtf8().constData());
    // Font_Set, with the placement restored between its font and its show: the window manager
    // then puts the frame where it was stored. (A move of a window already shown can place its
    // client area there instead, before the frame is known, and the window crept up by its title
    // bar at every start.) The window has its font's least height by then.
    applyUserFont();
    const std::optional<QPoint> offScreen = restorePlacement();
    show();
    // A position brought onto a screen was brought by the window's size, its frame unknown
    // until it was shown: now the whole frame comes onto the screen.
    if (offScreen) {
        const QPoint framed = onScreen(*offScreen, frameGeometry().size());
        if (framed != pos()) {
            move(framed);
            placement_[0] = pixelsToTwips(framed.x(), this);
            placement_[1] = pixelsToTwips(framed.y(), this);
        }
    }
    btnCancel->setEnabled(false);
    Check_Enable();

    openFolderOrCurrent(*pnlLeft->dlbDriveIn, *pnlLeft->dlbDirIn,
                        settings_.Dir_In_Yuko ? settings_.Dir_In : settings_.OldDir_In);

    pnlLeft->Pattern_Make();
    log_.clear();
    if (!commandFiles.isEmpty()) pnlLeft->Command_Add(commandFiles);
    Check_Enable();
}

std::optional<QPoint> frmMain::restorePlacement() {
    for (int i = 0; i < 4; ++i)
        placement_[i] = readInt(store_, kPlacementKeys[i].toString(), kPlacementDefaults[i]);
    resize(twipsToPixels(placement_[2], this), twipsToPixels(placement_[3], this));
    const QPoint stored(twipsToPixels(placement_[0], this), twipsToPixels(placement_[1], this));
    const QPoint placed = onScreen(stored, size());
    if (placed.x() != stored.x()) placement_[0] = pixelsToTwips(placed.x(), this);
    if (placed.y() != stored.y()) placement_[1] = pixelsToTwips(placed.y(), this);
    move(placed);
    normalPlacement_ = QRect(placed, size()); // a hidden window has its events only when shown
    const int state = readInt(store_, kMainWindowStateKey.toString(), storedState(windowState()));
    setWindowState(windowStates(state));
    if (placed == stored) return std::nullopt;
    return stored;
}

// The frame's left and top (as restored), the client area's width and height. A minimised or
// maximised window writes the placement it has in the normal state, so that the window it was is
// what un-maximising gives after the next start (not one the size of the screen). A value whose
// pixels did not change since it was read goes back as the twips it was.
void frmMain::writePlacement() {
    writeInt(store_, kMainWindowStateKey.toString(), storedState(windowState()));
    const QRect normal = isNormal() ? QRect(pos(), size()) : normalPlacement_;
    const int pixels[4] = {normal.x(), normal.y(), normal.width(), normal.height()};
    for (int i = 0; i < 4; ++i) {
        placement_[i] = keptTwips(pixels[i], placement_[i], this);
        writeInt(store_, kPlacementKeys[i].toString(), placement_[i]);
    }
}

bool frmMain::isNormal() const {
    return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

void frmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isNormal()) normalPlacement_.moveTopLeft(pos());
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isNormal()) normalPlacement_.setSize(size());
}

// Closing during a run stops it first; the close comes again once the run has ended.
void frmMain::closeEvent(QCloseEvent* event) {
    if (!closed_ && runInProgress()) {
        event->ignore();
        closeDuringRun();
        return;
    }
    if (!closed_) closingSequence();
    event->accept();
}

// The window stays, showing the stop, until the archives being checked are done; the question
// offers not to wait. Another close request meanwhile asks again.
void frmMain::closeDuringRun() {
    closeAfterRun_ = true;
    if (!run_->cancelled()) run_->cancel();
    showStopping();
    if (run_->stoppingNow() || asking_) return;
    asking_ = true;
    const bool now = prompter_.question(
        this,
        QStringLiteral("検査を中断して終了します。\n"
                       "検査中の %1 個の圧縮ファイルが終わるのを待っています。\n"
                       "待たずに直ちに終了しますか（検査中のファイルは未検査のまま残ります）。")
            .arg(run_->beingChecked()));
    asking_ = false;
    if (!runInProgress()) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (now) run_->stopNow();
    showStopping();
}

void frmMain::closingSequence() {
    closed_ = true;
    unloadDialogs();
    WinHelp(this, HELP_QUIT, 0);
    writePlacement();
    settings_.OldDir_In = pnlLeft->dlbDirIn->path();
    Setting_Save(settings_, store_);
    if (!store_.commit())
        prompter_.information(
            this,
            QStringLiteral("設定を保存できませんでした\n%1").arg(displayName(store_.filePath())));
}
