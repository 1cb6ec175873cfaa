// The main window's controls and menus as designed: names, captions, containers, tab order,
// help context numbers, and the user's font on the controls that take it.
#include "main_fixture.h"

#include "ui/main/log_list.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/picture_button.h"
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

// Checks the main window as it stands after loading: parents, captions, places, tab order, menus,
// tooltips, key handling and fonts. The fixture builds a fresh window for each test and gives it
// one fixed client size, so positions in twips can be compared with constants. Controls are
// reached either by object name, which checks the name too, or through the window's own pointers.
// The font tests first commit values to the settings store and then call start() again, because
// settings reach the controls only while a window is being built and loaded.
class Controls : public MainFixture {
  protected:
    // The base SetUp must come first: it creates the temporary folders and the store that start()
    // relies on. A test that calls start() again gets a new window without this resize.
    void SetUp() override {
        MainFixture::SetUp();
        start();
        window->resizeClientTwips(6000, 5100);
    }
    // findChild searches only descendants, so the window itself needs its own case. The result is
    // null when nothing has the name.
    QWidget* named(const char* name) const {
        if (QString::fromLatin1(name) == "frmMain") return window.get();
        return window->findChild<QWidget*>(QString::fromLatin1(name));
    }
};

struct Control {
    const char* name;
    const char* container;
    const char* caption; // "" for none
};

TEST_F(Controls, EachControlSitsInItsContainerWithItsCaption) {
    const Control table[] = {
        {"pnlDown", "client", ""},
        {"btnCancel", "pnlDown", "検査中断"},
        {"pnlLeft", "client", ""},
        {"lblDriveIn", "pnlLeft", "圧縮ファイル名"},
        {"dlbDriveIn", "pnlLeft", ""},
        {"dlbDirIn", "pnlLeft", ""},
        {"flbFileIn", "pnlLeft", ""},
        {"btnOneAdd", "pnlLeft", ""},
        {"btnAllAdd", "pnlLeft", ""},
        {"btnOneDel", "pnlLeft", ""},
        {"btnAllDel", "pnlLeft", ""},
        {"btnDirCopy", "pnlLeft", ""},
        {"ltbKaitouIn", "pnlLeft", ""},
        {"pnlRight", "client", ""},
        {"lblDriveOut", "pnlRight", "検査情報"},
        {"lstExec", "pnlRight", ""},
    };
    for (const Control& c : table) {
        QWidget* w = named(c.name);
        // Stops the test at a missing control, because the next lines dereference it.
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(c.container)) << c.name;
        // Stays null for a widget that is neither button nor label. A null QString equals an empty
        // one, so panels and lists match the "" in their rows.
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
        if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
        EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << c.name;
    }
    // The three check buttons share one object name, so a lookup by name could not tell them
    // apart; they are reached by index instead.
    const char* checks[] = {"簡易検査", "通常検査", "詳細検査"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window->btnUnall[i]->text(), QString::fromUtf8(checks[i]));
        EXPECT_EQ(window->btnUnall[i]->parentWidget(), window->pnlDown);
        EXPECT_EQ(window->btnUnall[i]->objectName(), "btnUnall");
    }
    EXPECT_EQ(window->pnlLeft->flbFileIn->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(window->pnlLeft->ltbKaitouIn->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(window->lstExec->selectionMode(), QAbstractItemView::SingleSelection);
}

// The picture buttons keep their design places in the row; the layout rule only moves them down.
TEST_F(Controls, ThePictureButtonsKeepTheirDesignLeftsAndSizes) {
    const struct {
        const char* name;
        TwipsRect design;
    } table[] = {{"btnOneAdd", {120, 0, 495, 375}},
                 {"btnAllAdd", {720, 0, 495, 375}},
                 {"btnOneDel", {1320, 0, 495, 375}},
                 {"btnAllDel", {1920, 0, 495, 375}},
                 {"btnDirCopy", {2505, 0, 375, 255}}};
    for (const auto& row : table) {
        TwipsRect at = geometryTwips(named(row.name));
        // The top depends on the heights of the lists above, so it is set to the table's 0 and the
        // comparison covers left, width and height only.
        at.top = 0;
        EXPECT_EQ(at, row.design) << row.name;
    }
    EXPECT_EQ(geometryTwips(window->pnlLeft->lblDriveIn).left, 120);
    EXPECT_EQ(geometryTwips(window->lblDriveOut).left, 120);
}

// Tab goes through the controls in their tab index order; btnDirCopy is not a tab stop.
TEST_F(Controls, TabGoesThroughTheControlsInTheDesignOrder) {
    // Tab order is not left-to-right order here: btnCancel comes between the first and second
    // check buttons.
    const QList<QWidget*> expected = {window->pnlLeft->dlbDriveIn,
                                      window->pnlLeft->dlbDirIn,
                                      window->pnlLeft->flbFileIn,
                                      window->pnlLeft->btnOneAdd,
                                      window->pnlLeft->btnAllAdd,
                                      window->pnlLeft->btnOneDel,
                                      window->pnlLeft->btnAllDel,
                                      window->pnlLeft->ltbKaitouIn,
                                      window->lstExec,
                                      window->btnUnall[0],
                                      window->btnCancel,
                                      window->btnUnall[1],
                                      window->btnUnall[2]};
    QList<QWidget*> chain;
    QWidget* w = window->pnlLeft->dlbDriveIn;
    // The focus chain is a ring that also holds widgets Tab skips, so the walk filters them out
    // and ends on returning to the start. The size limit lets the chain grow to 14 entries against
    // the 13 expected, enough for a surplus stop to show up as a mismatch.
    do {
        // Focus policies are bit sets: StrongFocus contains the TabFocus bit, while ClickFocus
        // does not.
        if (w->focusPolicy() & Qt::TabFocus) chain << w;
        w = w->nextInFocusChain();
    } while (w != window->pnlLeft->dlbDriveIn && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
    EXPECT_FALSE(window->pnlLeft->btnDirCopy->focusPolicy() & Qt::TabFocus);
}

TEST_F(Controls, TheMenuBarHasItsItemsInOrderWithTheirHelpContexts) {
    const struct {
        // mnuLog is a submenu, so what stands in the bar is its menuAction(); the other entries
        // are plain actions.
        QAction* item;
        const char* name;
        const char* caption;
        int helpContext;
    } table[] = {{window->mnuExit, "mnuExit", "E(&x)it", 6000},
                 {window->mnuFont, "mnuFont", "Fon(&t)", 7000},
                 {window->mnuLog->menuAction(), "mnuLog", "(&L)og", 8000},
                 {window->mnuDefault, "mnuDefault", "(&D)efault", 9000},
                 {window->mnuOption, "mnuOption", "(&O)ption", 10000},
                 {window->mnuHelp, "mnuHelp", "(&H)elp", 11000},
                 {window->mnuAbout, "mnuAbout", "(&A)bout", 12000}};
    const QList<QAction*> bar = window->menuBar()->actions();
    // The loop below indexes the bar by table row, so a different count has to end the test here.
    ASSERT_EQ(bar.size(), int(std::size(table)));
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(bar[int(i)], table[i].item) << table[i].name;
        EXPECT_EQ(bar[int(i)]->objectName(), QString::fromLatin1(table[i].name));
        EXPECT_EQ(bar[int(i)]->text(), QString::fromLatin1(table[i].caption));
        // A property that was never set reads as 0 through toInt(), which matches no row, so a
        // missing help context fails as well.
        EXPECT_EQ(bar[int(i)]->property("helpContext").toInt(), table[i].helpContext)
            << table[i].name;
    }
    QList<QAction*> logItems = window->mnuLog->actions();
    ASSERT_EQ(logItems.size(), 5);
    // takeAt also removes the separator, leaving the four real items to be compared in order. The
    // separator thus has to sit between mnuLogReport and mnuLogNested.
    EXPECT_TRUE(logItems.takeAt(3)->isSeparator());
    EXPECT_EQ(logItems, (QList<QAction*>{window->mnuLogCopy, window->mnuLogSave,
                                         window->mnuLogReport, window->mnuLogNested}));
    EXPECT_EQ(window->mnuLogCopy->text(), "Log(&C)opy");
    EXPECT_EQ(window->mnuLogSave->text(), "Log(&S)ave");
    EXPECT_EQ(window->mnuLogReport->text(), "Report(&R) Save (TSV)");
    // isValid() tells a property that was never set from one set to 0, which toInt() could not.
    for (QAction* item : {window->mnuLogCopy, window->mnuLogSave, window->mnuLogReport})
        EXPECT_FALSE(item->property("helpContext").isValid()) << item->objectName().toStdString();
    EXPECT_EQ(window->property("helpContext").toInt(), 5000);
}

// Each picture button and check button says in Japanese what it does; each check button names
// its depth.
TEST_F(Controls, TheButtonsExplainThemselvesInTooltips) {
    QStringList tips;
    for (QWidget* b : std::initializer_list<QWidget*>{
             window->pnlLeft->btnOneAdd, window->pnlLeft->btnAllAdd, window->pnlLeft->btnOneDel,
             window->pnlLeft->btnAllDel, window->pnlLeft->btnDirCopy, window->btnUnall[0],
             window->btnUnall[1], window->btnUnall[2]}) {
        const QString tip = b->toolTip();
        // Hiragana, katakana and the common kanji all lie above U+3000, so one such character is
        // enough; the ideographic space, U+3000 itself, does not count.
        EXPECT_TRUE(
            std::any_of(tip.begin(), tip.end(), [](QChar c) { return c.unicode() > 0x3000; }))
            << b->objectName().toStdString() << ": " << tip.toStdString();
        tips << tip;
    }
    // removeDuplicates returns how many entries it removed, so 0 means that all eight tooltips
    // differ.
    EXPECT_EQ(tips.removeDuplicates(), 0);
    for (QPushButton* b : window->btnUnall)
        EXPECT_TRUE(b->toolTip().startsWith(b->text())) << b->toolTip().toStdString();
}

// Enter clicks the focused button of the main window, as Space does; in a list it is no click.
TEST_F(Controls, EnterClicksTheFocusedButton) {
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             window->pnlLeft->btnOneAdd, window->pnlLeft->btnAllAdd, window->pnlLeft->btnOneDel,
             window->pnlLeft->btnAllDel, window->btnUnall[0], window->btnUnall[1],
             window->btnUnall[2], window->btnCancel}) {
        // A disabled button ignores key presses, so each is enabled first, whatever state the
        // window has put it in.
        b->setEnabled(true);
        b->setFocus();
        // A new spy for each button starts from zero. Return, the keypad's Enter and Space then
        // give one click each, which makes 3.
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        QTest::keyClick(b, Qt::Key_Return);
        QTest::keyClick(b, Qt::Key_Enter);
        QTest::keyClick(b, Qt::Key_Space);
        EXPECT_EQ(clicked.count(), 3) << b->objectName().toStdString();
    }
    // Return pressed in the file list must not reach btnOneAdd as if it were a default button.
    QSignalSpy clicked(window->pnlLeft->btnOneAdd, &QAbstractButton::clicked);
    window->pnlLeft->flbFileIn->setFocus();
    QTest::keyClick(window->pnlLeft->flbFileIn, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 0);
}

// Font_Set gives the window and its text controls the stored font; the menus keep theirs (the
// picture buttons have no text to draw).
TEST_F(Controls, FontSetAppliesTheStoredFontToTheListedControls) {
    store->write("Font_Name", "IPAGothic");
    store->write("Font_Size", "8");
    store->write("Font_Bold", "True");
    store->write("Font_Italic", "True");
    // start() replaces the store with a new one over the same file, so values that were not
    // committed would be lost.
    ASSERT_TRUE(store->commit());
    start();
    // QFont equality compares the requested attributes, so the test does not need this family to
    // be installed.
    QFont stored("IPAGothic");
    stored.setPointSize(8);
    stored.setBold(true);
    stored.setItalic(true);
    for (QWidget* w : std::initializer_list<QWidget*>{
             window.get(), window->pnlLeft, window->pnlLeft->lblDriveIn,
             window->pnlLeft->dlbDriveIn, window->pnlLeft->dlbDirIn, window->pnlLeft->flbFileIn,
             window->pnlLeft->ltbKaitouIn, window->pnlRight, window->lstExec, window->lblDriveOut,
             window->pnlDown, window->btnCancel, window->btnUnall[0], window->btnUnall[1],
             window->btnUnall[2]})
        EXPECT_EQ(w->font(), stored) << w->objectName().toStdString();
    // Child widgets normally inherit the window's font, so this checks that the stored font does
    // not spread to the menu bar or the log menu.
    EXPECT_EQ(window->menuBar()->font(), QApplication::font());
    EXPECT_EQ(window->mnuLog->font(), QApplication::font());
}

// Kept at namespace scope because a Qt message handler is a plain function pointer and cannot
// capture a test's locals.
QStringList warnings;
// While installed, this replaces the previous handler, so messages other than QFont warnings are
// dropped.
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && text.startsWith("QFont")) warnings << text;
}

// A size no font can have is skipped, without Qt's complaint; the other attributes still apply.
TEST_F(Controls, FontSetSkipsASizeThatNoFontCanHave) {
    store->write("Font_Size", "0");
    store->write("Font_Bold", "True");
    ASSERT_TRUE(store->commit());
    warnings.clear();
    // Installed only around start(), so that just the warnings raised while the window is built
    // and loaded are collected; the previous handler is back before the checks run.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    start();
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList{});
    // pointSize() is -1 for a font sized in pixels, so a positive value shows that a usable point
    // size remained.
    EXPECT_GT(window->lstExec->font().pointSize(), 0);
    EXPECT_TRUE(window->lstExec->font().bold());
}

// The two labels size themselves to their text in the user's font.
TEST_F(Controls, TheLabelsFitTheirTextInTheStoredFont) {
    store->write("Font_Size", "10");
    store->write("Font_Bold", "True");
    ASSERT_TRUE(store->commit());
    start();
    for (QLabel* label : {window->pnlLeft->lblDriveIn, window->lblDriveOut}) {
        // Measured with the label's own font, so the needed width and height follow the stored
        // bold 10 point setting; a label may be larger than its text but not smaller.
        const QFontMetrics metrics(label->font());
        EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()))
            << label->objectName().toStdString();
        EXPECT_GE(label->height(), metrics.height()) << label->objectName().toStdString();
    }
}

} // namespace
