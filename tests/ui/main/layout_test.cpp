#include "main_fixture.h"

#include "ui/main/log_list.h"
#include "ui/main/run_summary.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/fitted_label.h"
#include "ui/widgets/folder_list.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/picture_button.h"
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {

class Layout : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        start();
    }
    TwipsRect at(const QWidget* w) { return geometryTwips(w); }
    // Every control of both panels, in a fixed order.
    std::vector<TwipsRect> panelContents() {
        std::vector<TwipsRect> all;
        for (QWidget* panel :
             {static_cast<QWidget*>(window->pnlLeft), static_cast<QWidget*>(window->pnlRight)})
            for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                all.push_back(at(child));
        return all;
    }
};

TEST_F(Layout, DesignSizeGivesHalfPanelsAndListsOf2760) {
    window->resizeClientTwips(6000, 5100);
    EXPECT_EQ(window->clientWidthTwips(), 6000);
    EXPECT_EQ(window->clientHeightTwips(), 5100);
    EXPECT_EQ(at(window->pnlDown), (TwipsRect{0, 0, 6000, 630}));
    EXPECT_EQ(at(window->pnlLeft), (TwipsRect{0, 630, 3000, 4470}));
    EXPECT_EQ(at(window->pnlRight), (TwipsRect{3000, 630, 3000, 4470}));
    for (QWidget* list : std::initializer_list<QWidget*>{
             window->pnlLeft->dlbDriveIn, window->pnlLeft->dlbDirIn, window->pnlLeft->flbFileIn,
             window->pnlLeft->ltbKaitouIn, window->lstExec})
        EXPECT_EQ(at(list).width, 2760) << list->objectName().toStdString();
    EXPECT_EQ(at(window->pnlLeft->btnDirCopy).left, 2505);
    EXPECT_EQ(window->pnlLeft->btnDirCopy->x(),
              2505 * 96 / 1440); // converted at the widget boundary
    EXPECT_EQ(at(window->btnCancel), (TwipsRect{4680, 120, 1200, 375}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(at(window->btnUnall[i]), (TwipsRect{120 + 1200 * i, 120, 1200, 375}));
}

TEST_F(Layout, TheLeftListsShareTheHeightAndTheLogTakesTheRest) {
    const int L = at(window->pnlLeft->lblDriveIn).height,
              D = at(window->pnlLeft->dlbDriveIn).height, B = at(window->pnlLeft->btnAllDel).height,
              R = at(window->lblDriveOut).height;
    for (int height : {5100, 6600, 8100}) {
        window->resizeClientTwips(6000, height);
        const int h = height - 630;
        const int k = int(std::lround((h - 350 - L - D - B) / 3.0));
        EXPECT_EQ(at(window->pnlLeft->lblDriveIn).top, 50);
        EXPECT_EQ(at(window->pnlLeft->dlbDriveIn).top, 100 + L);
        EXPECT_EQ(at(window->pnlLeft->dlbDirIn), (TwipsRect{120, 150 + L + D, 2760, k})) << height;
        EXPECT_EQ(at(window->pnlLeft->flbFileIn), (TwipsRect{120, 200 + L + D + k, 2760, k}))
            << height;
        for (QWidget* b : std::initializer_list<QWidget*>{
                 window->pnlLeft->btnOneAdd, window->pnlLeft->btnAllAdd, window->pnlLeft->btnOneDel,
                 window->pnlLeft->btnAllDel, window->pnlLeft->btnDirCopy})
            EXPECT_EQ(at(b).top, 250 + L + D + 2 * k) << height;
        EXPECT_EQ(at(window->pnlLeft->ltbKaitouIn),
                  (TwipsRect{120, 300 + L + D + 2 * k + B, 2760, k}));
        EXPECT_EQ(at(window->lstExec), (TwipsRect{120, 100 + R, 2760, h - 150 - R})) << height;
    }
}

TEST_F(Layout, AWindowLowerThanTheTopBarLeavesThePanelContentsWhereTheyWere) {
    window->resizeClientTwips(6000, 5100);
    const std::vector<TwipsRect> before = panelContents();
    const TwipsRect leftBefore = at(window->pnlLeft);
    window->setMinimumHeight(0); // the layout rule's own guard, below the window's least height
    window->resizeClientTwips(6000, 600);
    ASSERT_EQ(window->clientHeightTwips(), 600);
    EXPECT_EQ(panelContents(), before);
    EXPECT_EQ(at(window->pnlLeft).height, leftBefore.height);
}

TEST_F(Layout, MaximisedKeepsTheTopBarAndPutsBtnCancelAtItsRightEnd) {
    window->showMaximized();
    QCoreApplication::processEvents();
    const int W = window->clientWidthTwips();
    ASSERT_GT(W, 6000);
    EXPECT_EQ(at(window->pnlDown), (TwipsRect{0, 0, W, 630}));
    EXPECT_EQ(at(window->btnCancel), (TwipsRect{W - 120 - 1200, 120, 1200, 375}));
    EXPECT_EQ(at(window->btnUnall[2]), (TwipsRect{2520, 120, 1200, 375}));
}

// Each control of the column ends before the next begins, and the last one inside its panel.
void expectBelowEachOther(const std::vector<QWidget*>& column) {
    for (size_t i = 0; i + 1 < column.size(); ++i)
        EXPECT_LT(column[i]->geometry().bottom(), column[i + 1]->geometry().top())
            << column[i]->objectName().toStdString();
    EXPECT_LE(column.back()->geometry().bottom(), column.back()->parentWidget()->height());
}

// The window cannot be made lower than the height at which the top bar, one line of each of the
// three left lists and one line of the log show (under a horizontal scroll bar where the names are
// wider than the list), in the design font and in a large one.
TEST_F(Layout, TheLowestWindowShowsTheTopBarALineOfEachListAndOfTheLog) {
    for (const char* size : {"9.75", "10", "24"}) {
        SCOPED_TRACE(size);
        store->write("Font_Size", size);
        ASSERT_TRUE(store->commit());
        start();
        window->pnlLeft->ltbKaitouIn->addItems({"/a/b0.lzh", "/a/b1.lzh"});
        window->AddExec(QStringLiteral("[ /a/b0.lzh ]"));
        window->lstExec->flush();
        browseWork();
        makeFile(QString(60, u'a') + u".lzh"_qs);
        window->pnlLeft->flbFileIn->setPattern("*.LZH");
        // With the lines under the entries of the file list and the execution list.
        window->pnlLeft->flbFileIn->setFooter({QStringLiteral("ZIP: 対象外 (1)")});
        window->pnlLeft->ltbKaitouIn->setFooter({QStringLiteral("待機 1")});
        window->resizeClientTwips(6000, 300);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->height(), window->minimumHeight());
        const auto showsALine = [](QAbstractItemView* list, const QModelIndex& first) {
            ASSERT_TRUE(first.isValid()) << list->objectName().toStdString();
            EXPECT_LE(list->visualRect(first).height(), list->viewport()->height())
                << list->objectName().toStdString();
            EXPECT_TRUE(list->isVisible());
        };
        for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{
                 window->pnlLeft->dlbDirIn, window->pnlLeft->flbFileIn,
                 window->pnlLeft->ltbKaitouIn, window->lstExec})
            showsALine(list, list->model()->index(0, 0));
        // Each control ends above the next, the last inside its panel.
        expectBelowEachOther({window->pnlLeft->lblDriveIn, window->pnlLeft->dlbDriveIn,
                              window->pnlLeft->dlbDirIn, window->pnlLeft->flbFileIn,
                              window->pnlLeft->btnOneAdd, window->pnlLeft->ltbKaitouIn});
        expectBelowEachOther({window->lblDriveOut, window->lstExec});
        EXPECT_EQ(at(window->pnlDown).height, 630);
    }
}

// The progress bar fills the gap between btnUnall(2) and btnCancel, and only during a run.
TEST_F(Layout, TheProgressBarFillsTheGapBeforeBtnCancel) {
    for (int width : {6000, 9000}) {
        window->resizeClientTwips(width, 5100);
        const int cancelLeft = width - 120 - 1200;
        EXPECT_EQ(at(window->prgRun), (TwipsRect{3840, 120, cancelLeft - 120 - 3840, 375}));
    }
    EXPECT_FALSE(window->prgRun->isVisible());
}

// Each control of the row ends before the next begins, and the last one inside its panel.
void expectSideBySide(const std::vector<QWidget*>& row) {
    for (size_t i = 0; i + 1 < row.size(); ++i)
        EXPECT_LT(row[i]->geometry().right(), row[i + 1]->geometry().left())
            << row[i]->objectName().toStdString() << " / " << i;
    EXPECT_LE(row.back()->geometry().right(), row.back()->parentWidget()->width());
}

// The window cannot be made narrower than the width at which every menu title shows (no overflow
// button), no control of the top bar or of the button row covers another and the status line
// shows the whole summary of a run; the first start's 5000 twips and any narrower request get that
// width.
TEST_F(Layout, TheNarrowestWindowShowsEveryMenuTitleAndNothingOverlaps) {
    for (int width : {5000, 1500}) {
        SCOPED_TRACE(width);
        window->resizeClientTwips(width, 5100);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->width(), window->minimumWidth());
        QMenuBar* bar = window->menuBar();
        auto* overflow = bar->findChild<QToolButton*>("qt_menubar_ext_button");
        ASSERT_NE(overflow, nullptr);
        EXPECT_FALSE(overflow->isVisible());
        for (QAction* item : bar->actions())
            EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(item)))
                << item->text().toStdString();
        window->prgRun->show();
        expectSideBySide({window->btnUnall[0], window->btnUnall[1], window->btnUnall[2],
                          window->prgRun, window->btnCancel});
        window->prgRun->hide();
        expectSideBySide({window->pnlLeft->btnOneAdd, window->pnlLeft->btnAllAdd,
                          window->pnlLeft->btnOneDel, window->pnlLeft->btnAllDel,
                          window->pnlLeft->btnDirCopy});
    }
    // The summary after a run of thousands shows every count it has.
    RunCounts counts;
    counts.passed = 4990;
    counts.skipped = 12;
    counts.failed = 1234;
    counts.moved = 1000;
    counts.unchecked = 2500;
    window->lblSummary->setForms(summaryForms(counts));
    window->lblSummary->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->lblSummary->text(), window->lblSummary->forms().front());
    EXPECT_GE(window->lblSummary->contentsRect().width(),
              QFontMetrics(window->lblSummary->shownFont())
                  .horizontalAdvance(window->lblSummary->text()));
    // Above it the layout rule holds as before.
    window->resizeClientTwips(6000, 5100);
    EXPECT_EQ(window->clientWidthTwips(), 6000);
}

// The log list's lines share one size, the widest line's (at least the list's width), so a line
// wider than the list can be scrolled to, whichever line came last.
TEST_F(Layout, EveryLogLineIsShownWhole) {
    window->resizeClientTwips(6000, 5100); // the long line is wider than the list
    const QString longLine = QStringLiteral("　圧縮ファイルがＣＲＣエラーの可能性があります");
    for (const QString& line : {QStringLiteral("[ /a.lzh ]"), longLine, QStringLiteral("短い")})
        window->AddExec(line);
    window->lstExec->flush();
    QCoreApplication::processEvents();
    const QRect shown = window->lstExec->visualRect(window->logModel().index(1));
    EXPECT_GE(shown.width(), window->lstExec->fontMetrics().horizontalAdvance(longLine));
    window->Clear_Cbx();
    window->AddExec(QStringLiteral("[ /a.lzh ]"));
    window->lstExec->flush();
    QCoreApplication::processEvents();
    EXPECT_LT(
        window->lstExec->visualRect(window->logModel().index(0)).width(),
        window->lstExec->fontMetrics().horizontalAdvance(longLine)); // a new run starts narrow
}

// A long path in the execution list can be scrolled to whole, whichever entry came last.
TEST_F(Layout, EveryExecutionListEntryIsShownWhole) {
    const QString longPath = QStringLiteral("/home/user/アーカイブ/とても長いフォルダの名前/") +
                             QStringLiteral("さらに長いフォルダの名前/ARCHIVE.LZH");
    window->pnlLeft->ltbKaitouIn->addItem(longPath);
    window->pnlLeft->ltbKaitouIn->addItem(QStringLiteral("/a.lzh"));
    QCoreApplication::processEvents();
    EXPECT_GE(
        window->pnlLeft->ltbKaitouIn->visualItemRect(window->pnlLeft->ltbKaitouIn->item(0)).width(),
        window->pnlLeft->ltbKaitouIn->fontMetrics().horizontalAdvance(longPath));
}

// The newest line is selected and scrolled into view.
TEST_F(Layout, TheNewestLogLineIsSelectedAndVisible) {
    for (int i = 0; i < 200; ++i)
        window->AddExec(QString::number(i));
    window->lstExec->flush();
    QCoreApplication::processEvents();
    const QModelIndex newest = window->logModel().index(199);
    EXPECT_EQ(window->lstExec->currentIndex(), newest);
    EXPECT_TRUE(window->lstExec->selectionModel()->isSelected(newest));
    EXPECT_TRUE(window->lstExec->viewport()->rect().contains(window->lstExec->visualRect(newest)));
}

} // namespace
