/*
 * Builds the main window and keeps its controls in step with the list of archives, the log, the
 * font and the window's size. The constructor creates the controls, then the menus, and only then
 * connects them, since the connections use pointers that both steps fill in. Changes to the
 * execution list lead to Check_Enable, while Clear_Cbx empties list, log and report together.
 * Positions are given in twips; a new font, a programmed resize and a resize of the client area
 * all end in layoutRule.
 */
#include "ui/main/frm_main.h"

#include "app/settings.h"
#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_default.h"
#include "ui/dialogs/frm_option.h"
#include "ui/main/log_list.h"
#include "ui/main/run_controller.h"
#include "ui/main/source_browser.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/enter_key.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/fitted_label.h"
#include "ui/widgets/folder_list.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/user_font.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace {

// Sets background and text together, so a dark desktop theme cannot leave light text on the white
// lists. The other roles of the palette stay as passed in.
QPalette whiteList(QPalette p) {
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    return p;
}

// How many points smaller than the top bar's font the summary may be drawn.
constexpr qreal kSummaryShrink = 1.5;

// Adds an item that sits directly on the bar and triggers at once, without a drop-down. The
// helpContext property is what helpKey reads when F1 is pressed on the highlighted item.
QAction* menuItem(QMenuBar* bar, const char* name, const QString& caption, int helpContext) {
    QAction* action = bar->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("helpContext", helpContext);
    return action;
}

} // namespace

frmMain::frmMain(Settings& settings, SettingsStore& store, Prompter& prompter,
                 QString archiverFolder, QWidget* parent)
    : QMainWindow(parent), settings_(settings), store_(store), prompter_(prompter),
      archiverFolder_(std::move(archiverFolder)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tessarine"));
    setProperty("helpContext", kMainHelpContext);
    createControls();
    createMenus();
    setTabOrder();
    connect(pnlLeft, &SourceBrowser::entriesChanged, this, &frmMain::Check_Enable);
    // The summary speaks of the list as the run left it.
    const QAbstractItemModel* list = pnlLeft->ltbKaitouIn->model();
    // These two signals have the same parameters, so one loop can hold both; modelReset takes none
    // and needs a connection of its own.
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(list, changed, lblSummary, &QWidget::hide);
    connect(list, &QAbstractItemModel::modelReset, lblSummary, &QWidget::hide);
    connectCommands();
    connectDetail();
    setMinimumClientWidth();
    setMinimumClientHeight();
    resizeClientTwips(6000, 5100);
}

// A run still going (the window destroyed without closing) ends before any part of it goes.
frmMain::~frmMain() {
    if (run_) run_->cancelAndWait();
}

void frmMain::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    // Lets eventFilter see the client's resize events and run layoutRule on them.
    client->installEventFilter(this);

    pnlDown = named(new Panel3D(client), "pnlDown", {0, 0, 6000, 630});
    const char* checkNames[] = {"簡易検査", "通常検査", "詳細検査"};
    for (int i = 0; i < 3; ++i) {
        // Left edges are 120, 1320 and 2520, so the third button ends at 3720. The progress bar
        // (3840 to 4560) and btnCancel (4680 to 5880) follow with gaps of 120, which also leaves
        // 120 at the right of the 6000 wide bar.
        btnUnall[i] = named(new QPushButton(QString::fromUtf8(checkNames[i]), pnlDown), "btnUnall",
                            {120 + 1200 * i, 120, 1200, 375});
        btnUnall[i]->setProperty("index", i);
    }
    prgRun = named(new QProgressBar(pnlDown), "prgRun", {3840, 120, 720, 375});
    prgRun->setFormat(QStringLiteral("%v / %m"));
    prgRun->hide();
    // The summary has the window's whole width under the panels, outside the client area the
    // layout rule governs: every count fits there at the narrowest window.
    lblSummary = new FittedLabel;
    // Created without a parent; addWidget below hands it to the status bar, which then owns it.
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusBar()->setObjectName(QStringLiteral("barStatus"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(lblSummary, 1);
    lblSummary->hide();
    btnCancel =
        named(new QPushButton(kCancelCaption, pnlDown), "btnCancel", {4680, 120, 1200, 375});
    btnCancel->setToolTip(kCancelTip);
    btnUnall[0]->setToolTip(
        QStringLiteral("簡易検査: 各圧縮ファイルをライブラリの書庫チェックで調べます（速い）"));
    btnUnall[1]->setToolTip(
        QStringLiteral("通常検査: 各圧縮ファイルの全ての格納ファイルを展開テストします"));
    btnUnall[2]->setToolTip(QStringLiteral(
        "詳細検査: 展開テストの後に書庫チェックも行い、異常な圧縮ファイルは設定に従い"
        "出力フォルダへ移動します"));

    pnlLeft = new SourceBrowser(settings_, prompter_, client);
    // The two panels split the width of 6000 in halves, and 630 for the top bar plus 4470 gives
    // the 5100 the constructor asks for as client height.
    setGeometryTwips(pnlLeft, {0, 630, 3000, 4470});

    pnlRight = named(new Panel3D(client), "pnlRight", {3000, 630, 3000, 4470});
    lblDriveOut =
        named(new QLabel(QStringLiteral("検査情報"), pnlRight), "lblDriveOut", {120, 45, 780, 195});
    // Ends at 2895, the right edge of lstExec below it.
    lblDetail = named(new FittedLabel(pnlRight), "lblDetail", {1020, 45, 1875, 195});
    lstExec = named(new LogList(log_, pnlRight), "lstExec", {120, 240, 2775, 4155});

    for (QWidget* list : std::initializer_list<QWidget*>{pnlLeft->dlbDirIn, pnlLeft->flbFileIn,
                                                         pnlLeft->ltbKaitouIn, lstExec})
        list->setPalette(whiteList(list->palette()));
}

void frmMain::createMenus() {
    QMenuBar* bar = menuBar();
    mnuExit = menuItem(bar, "mnuExit", QStringLiteral("E(&x)it"), 6000);
    mnuFont = menuItem(bar, "mnuFont", QStringLiteral("Fon(&t)"), 7000);
    mnuLog = bar->addMenu(QStringLiteral("(&L)og"));
    mnuLog->setObjectName(QStringLiteral("mnuLog"));
    mnuLog->menuAction()->setObjectName(QStringLiteral("mnuLog"));
    // Set on the menu's action because helpKey looks there, both for the open menu and for its
    // highlighted title.
    mnuLog->menuAction()->setProperty("helpContext", 8000);
    mnuLogCopy = mnuLog->addAction(QStringLiteral("Log(&C)opy"));
    mnuLogCopy->setObjectName(QStringLiteral("mnuLogCopy"));
    mnuLogSave = mnuLog->addAction(QStringLiteral("Log(&S)ave"));
    mnuLogSave->setObjectName(QStringLiteral("mnuLogSave"));
    mnuLogReport = mnuLog->addAction(QStringLiteral("Report(&R) Save (TSV)"));
    mnuLogReport->setObjectName(QStringLiteral("mnuLogReport"));
    mnuLog->addSeparator();
    mnuLogNested =
        mnuLog->addAction(QStringLiteral("Nested(&N) 圧縮ファイル内の圧縮ファイルも検査"));
    mnuLogNested->setObjectName(QStringLiteral("mnuLogNested"));
    mnuLogNested->setCheckable(true);
    mnuDefault = menuItem(bar, "mnuDefault", QStringLiteral("(&D)efault"), 9000);
    mnuOption = menuItem(bar, "mnuOption", QStringLiteral("(&O)ption"), 10000);
    mnuHelp = menuItem(bar, "mnuHelp", QStringLiteral("(&H)elp"), 11000);
    mnuAbout = menuItem(bar, "mnuAbout", QStringLiteral("(&A)bout"), 12000);
    // The menus keep the application's font whatever Font_Set gives the window. Every attribute
    // is marked as set: an unmarked one (bold, italic) would still come from the window.
    QFont menuFont = QApplication::font();
    menuFont.setResolveMask(QFont::AllPropertiesResolved);
    bar->setFont(menuFont);
    // The drop-down is a widget of its own, so it is given the font separately from the bar.
    mnuLog->setFont(menuFont);
}

// The tab order of the design: lists, add and remove buttons, the lists, then the top bar.
void frmMain::setTabOrder() {
    QWidget* order[] = {pnlLeft->dlbDriveIn,
                        pnlLeft->dlbDirIn,
                        pnlLeft->flbFileIn,
                        pnlLeft->btnOneAdd,
                        pnlLeft->btnAllAdd,
                        pnlLeft->btnOneDel,
                        pnlLeft->btnAllDel,
                        pnlLeft->ltbKaitouIn,
                        lstExec,
                        btnUnall[0],
                        btnCancel,
                        btnUnall[1],
                        btnUnall[2]};
    // Links neighbours pairwise, 12 links for the 13 controls. The call must be qualified because
    // this method hides QWidget's static one of the same name.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// Looks only at the number of entries, not at a run in progress, so code that locks the window
// must set these buttons itself.
void frmMain::Check_Enable() {
    const bool any = pnlLeft->ltbKaitouIn->count() > 0;
    for (QPushButton* b : btnUnall)
        b->setEnabled(any);
}

// Log and report go together because a selected log row is looked up in the report by its line
// number. The detail is emptied explicitly, as its label would otherwise keep the text of a result
// that is gone.
void frmMain::Clear_Cbx() {
    pnlLeft->flbFileIn->clearSelection();
    pnlLeft->clearEntries();
    log_.clear();
    report_.clear();
    showDetail(nullptr);
    Check_Enable();
}

// Writes to the model only; lstExec is a view of log_ and follows the model's signals.
void frmMain::AddExec(const QString& line) {
    log_.AddExec(line);
}

// The lock of a run (and its undoing): the check buttons are left to the caller.
void frmMain::setLocked(bool locked) {
    // The one control that works the other way round: usable only while the rest is locked.
    btnCancel->setEnabled(locked);
    pnlLeft->setEnabled(!locked);
    pnlRight->setEnabled(!locked);
    for (QAction* item :
         {mnuFont, mnuAbout, mnuDefault, mnuOption, mnuExit, mnuHelp, mnuLog->menuAction()})
        item->setEnabled(!locked);
}

// Hidden meanwhile, so the separate steps of the new layout are not seen. The window is visible
// afterwards even if it was hidden before.
void frmMain::Font_Set() {
    hide();
    applyUserFont();
    show();
}

// The menus keep their own font; the window and its text controls take the user's.
void frmMain::applyUserFont() {
    applyFont(userFont(settings_),
              {this, pnlLeft, pnlLeft->lblDriveIn, pnlLeft->dlbDriveIn, pnlLeft->dlbDirIn,
               pnlLeft->flbFileIn, pnlLeft->ltbKaitouIn, pnlRight, lstExec, lblDriveOut, lblDetail,
               pnlDown, btnCancel, btnUnall[0], btnUnall[1], btnUnall[2]});
    // The labels size themselves to their text.
    for (QLabel* label : {pnlLeft->lblDriveIn, lblDriveOut}) {
        // Must come after applyFont, because the size hint depends on the new font. Only width and
        // height change; the label keeps its corner.
        TwipsRect r = geometryTwips(label);
        r.width = pixelsToTwips(label->sizeHint().width(), label);
        r.height = pixelsToTwips(label->sizeHint().height(), label);
        setGeometryTwips(label, r);
    }
    // A count that does not fit at the bar's font may take a slightly smaller one.
    lblSummary->setSmallestPointSize(lblSummary->font().pointSizeF() - kSummaryShrink);
    // The least sizes are set again under the new font before the layout. layoutRule is called
    // directly since a font change need not resize the client, and without a resize eventFilter
    // would not call it.
    setMinimumClientWidth();
    setMinimumClientHeight();
    layoutRule();
}

void frmMain::resizeClientTwips(int width, int height) {
    // What the window needs beyond its client, such as the menu bar and the status bar. A window
    // of 400 by 420 pixels around a client of 400 by 340 gives 0 by 80, which is added to the
    // wanted client size because resize takes the whole window.
    const QSize extra = size() - centralWidget()->size();
    resize(twipsToPixels(width, this) + extra.width(),
           twipsToPixels(height, this) + extra.height());
    // Called directly because Qt holds back the resize event of a hidden widget, and an unchanged
    // size sends none.
    layoutRule();
}

// Converted back from whole pixels, so the result can differ a little from the twips given to
// resizeClientTwips.
int frmMain::clientWidthTwips() const {
    return pixelsToTwips(centralWidget()->width(), this);
}
int frmMain::clientHeightTwips() const {
    return pixelsToTwips(centralWidget()->height(), this);
}

// Serves two watched objects. The client's resize is only observed and passes on, while F1 in the
// open Log menu is used up here by returning true, so the menu does not handle it as well.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) layoutRule();
    if (watched == mnuLog && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        helpKey();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The base class gets the key only when clickFocusedButton returns false, so one key press is not
// handled twice.
void frmMain::keyPressEvent(QKeyEvent* event) {
    if (!clickFocusedButton(*this, *event)) QMainWindow::keyPressEvent(event);
}
