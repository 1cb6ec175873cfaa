// The layout rule of the main window, run on every resize and at the end of Font_Set. All
// arithmetic is in twips; a guard that fails leaves its controls where they were.
#include "ui/main/frm_main.h"

#include "ui/main/log_list.h"
#include "ui/main/run_summary.h"
#include "ui/main/source_browser.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/fitted_label.h"
#include "ui/widgets/folder_list.h"
#include "ui/widgets/list_line.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/twips.h"
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace {

int heightOf(const QWidget* w) {
    return geometryTwips(w).height;
}
int widthOf(const QWidget* w) {
    return geometryTwips(w).width;
}
int roundedHalf(int value) {
    return int(std::lround(value / 2.0));
}
int rightOf(const QWidget* w) {
    const TwipsRect r = geometryTwips(w);
    return r.left + r.width;
}

// The least room between btnAllDel and btnDirCopy, and the least width of the progress bar, at
// the narrowest window.
constexpr int kMinButtonGap = 60;
constexpr int kMinBarWidth = 600;
// What the status line keeps free around its widget, in pixels.
constexpr int kStatusLineMargins = 8;

// The width the summary needs to show every count of a run of thousands at the smallest size it
// may take, in pixels.
int summaryPixels(const FittedLabel* summary, qreal smallestPointSize) {
    RunCounts widest;
    widest.passed = widest.skipped = widest.failed = widest.moved = widest.unchecked = 9999;
    widest.passed += widest.skipped;
    QFont font = summary->font();
    if (smallestPointSize > 0) font.setPointSizeF(smallestPointSize);
    const QMargins margins = summary->contentsMargins();
    return QFontMetrics(font).horizontalAdvance(summaryForms(widest).front()) + margins.left() +
           margins.right() + 2 * summary->margin();
}

} // namespace

// The narrowest window at which nothing hides or overlaps: every menu title shows (no overflow
// button), btnDirCopy stays right of btnAllDel (it is right-aligned in the left half), the
// progress bar keeps room between btnUnall(2) and btnCancel and the status line holds every
// count of the summary. It follows the font, so Font_Set sets it again.
void frmMain::setMinimumClientWidth() {
    const int half =
        rightOf(pnlLeft->btnAllDel) + kMinButtonGap + widthOf(pnlLeft->btnDirCopy) + 120;
    const int bar = rightOf(btnUnall[2]) + 120 + kMinBarWidth + 120 + widthOf(btnCancel) + 120;
    const int twips = std::max(2 * half, bar);
    const QMargins line = statusBar()->contentsMargins();
    const int summary = summaryPixels(lblSummary, lblSummary->smallestPointSize()) + line.left() +
                        line.right() + kStatusLineMargins;
    setMinimumWidth(std::max({twipsToPixels(twips, this), menuBar()->sizeHint().width(), summary}));
}

// The lowest window at which the top bar, one line of each of the left panel's three lists (the
// layout rule gives them equal heights, and the line under a list's entries counts too) and one
// line of the log still show: the layout rule's
// heights solved for a list height of one line. It follows the font, so Font_Set sets it again.
void frmMain::setMinimumClientHeight() {
    const int L = heightOf(pnlLeft->lblDriveIn), D = heightOf(pnlLeft->dlbDriveIn),
              B = heightOf(pnlLeft->btnAllDel), R = heightOf(lblDriveOut);
    // The file list and the execution list may show a line under their entries.
    int k = oneLineTwips(pnlLeft->dlbDirIn);
    for (const FooterList* list :
         std::initializer_list<const FooterList*>{pnlLeft->flbFileIn, pnlLeft->ltbKaitouIn})
        k = std::max(k, oneLineTwips(list) + pixelsToTwips(list->footerHeight(), list));
    const int panel = std::max(350 + L + D + B + 3 * k, 150 + R + oneLineTwips(lstExec));
    const int twips = heightOf(pnlDown) + panel;
    // The menu bar above the client area and the status line below it.
    setMinimumHeight(twipsToPixels(twips, this) + 1 + menuBar()->sizeHint().height() +
                     statusBar()->sizeHint().height());
}

void frmMain::layoutRule() {
    if (!centralWidget()) return;
    const int W = clientWidthTwips();
    const int H = clientHeightTwips();
    const int top = heightOf(pnlDown);

    // The top bar is attached to the top edge, the panels to the left edge below it.
    setTwips(pnlDown, &TwipsRect::width, W);
    int h = H - top;
    if (h <= 0) h = heightOf(pnlLeft);
    const int half = roundedHalf(W);
    setGeometryTwips(pnlLeft, {0, top, half, h});
    setGeometryTwips(pnlRight, {half, top, half, h});

    // The browser places its own controls; the log list is as wide as the browser's lists.
    pnlLeft->layoutRule();
    if (half - 240 > 0) setTwips(lstExec, &TwipsRect::width, half - 240);

    const int R = heightOf(lblDriveOut);
    const int m = h - 150 - R;
    if (m > 0) {
        setTwips(lblDriveOut, &TwipsRect::top, 50);
        setTopHeight(lstExec, 100 + R, m);
    }
    // The detail takes the rest of the caption's line, as far as the log's right edge.
    const int detailLeft = rightOf(lblDriveOut) + 120;
    const int detailWidth = rightOf(lstExec) - detailLeft;
    if (detailWidth > 0)
        setGeometryTwips(lblDetail, {detailLeft, geometryTwips(lblDriveOut).top, detailWidth, R});

    const int c = widthOf(pnlDown) - 120 - widthOf(btnCancel);
    if (c > 0) setTwips(btnCancel, &TwipsRect::left, c);

    // The progress bar, and the summary after a run, fill the gap between the last check button
    // and btnCancel.
    const TwipsRect last = geometryTwips(btnUnall[2]);
    const int barLeft = last.left + last.width + 120;
    const int barWidth = geometryTwips(btnCancel).left - 120 - barLeft;
    if (barWidth > 0) setGeometryTwips(prgRun, {barLeft, last.top, barWidth, last.height});
}
