// frmDefault through its widgets: stored folders that are gone, the two halves greyed, folders
// kept as spelled and ending in "/", and the resize rule in twips.

#include "ui/dialogs/frm_default.h"

#include "dialog_fixture.h"
#include "tests/support/file_names.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/folder_list.h"
#include "util/path.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

// Drives frmDefault against real folders created below the fixture's directory, with the process
// moved into one of them. A test adjusts settings or the store, calls show(), works the check box,
// lists and buttons, and then looks at the dialog's strInPath and strOutPath and at what reached
// settings. show() keeps one dialog alive between calls, so a test that needs a freshly built one
// calls dialog.reset() first. The later tests resize the dialog and compare the places of its
// controls in twips.
class DefaultTest : public DialogTest {
  protected:
    // oldCurrent is read in the initializer list, before the body changes the current directory.
    // mkpath also creates the parents, so Start exists by the time it becomes current. Start is
    // neither of the two stored folders, which lets a test tell a fallback to the current
    // directory from a stored folder that was opened.
    DefaultTest() : oldCurrent(QDir::currentPath()) {
        QDir(dir.path()).mkpath(QStringLiteral("Start/Here"));
        QDir(dir.path()).mkpath(QStringLiteral("Out/MixedCase"));
        QDir::setCurrent(folder(QStringLiteral("Start")));
        settings.Dir_In = folder(QStringLiteral("Start/Here")) + '/';
        settings.Dir_Out = folder(QStringLiteral("Out/MixedCase")) + '/';
    }
    // Runs before the base class releases its members, so the process has left the test's folders
    // by the time the fixture goes.
    ~DefaultTest() override { QDir::setCurrent(oldCurrent); }

    // The width the label needs for its whole text, in twips; ResizeRule uses it as the lower
    // bound of a label's width.
    static int caption(const QLabel* label) {
        return pixelsToTwips(label->sizeHint().width(), label);
    }

    // Only composes a path: nothing is created, and a trailing "/" is there only if the caller
    // wrote one.
    QString folder(const QString& relative) const { return dir.filePath(relative); }

    // The first call builds the dialog from the settings as they are then; later calls show the
    // same object again. The returned reference is valid until dialog.reset(), after which it has
    // to be taken anew.
    frmDefault& show() {
        if (!dialog) dialog = std::make_unique<frmDefault>(settings, store);
        dialog->showModeless();
        return *dialog;
    }

    // cbxDriveIn is left out, as it is the switch that the other five follow.
    static std::vector<QWidget*> inputHalf(frmDefault& d) {
        return {d.lblDriveIn, d.dlbDriveIn, d.lblDirIn, d.dlbDirIn, d.txbDirInPath};
    }
    // This half has no check box of its own; it follows settings.Dir_Out_Yuko.
    static std::vector<QWidget*> outputHalf(frmDefault& d) {
        return {d.lblDriveOut, d.dlbDriveOut, d.lblDirOut, d.dlbDirOut, d.txbDirOutPath};
    }

    QString oldCurrent;
    // A member of the derived class, so it is destroyed before the settings and store it was built
    // with.
    std::unique_ptr<frmDefault> dialog;
};

TEST_F(DefaultTest, ShowsTheStoredFoldersWithNothingToConfirm) {
    frmDefault& d = show();
    EXPECT_EQ(d.windowTitle(), "Default");
    EXPECT_EQ(d.helpContext(), 9000);
    EXPECT_EQ(d.strInPath, settings.Dir_In);
    EXPECT_EQ(d.strOutPath, settings.Dir_Out);
    // The box shows the shortened form, while strInPath keeps the full path that would be stored.
    EXPECT_EQ(d.txbDirInPath->text(), Path_Short(settings.Dir_In));
    EXPECT_TRUE(d.txbDirInPath->isReadOnly());
    EXPECT_EQ(d.dlbDriveIn->drive(), DriveList::driveOf(settings.Dir_In));
    EXPECT_TRUE(d.cbxDriveIn->isChecked());
    for (QWidget* w : inputHalf(d))
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(d.blnChange);
    // btnOk is enabled only once there is something to store; freshly loaded folders that exist
    // are no change.
    EXPECT_FALSE(d.btnOk->isEnabled());
}

// Captions, panels and colours of the form's controls (the resize rule places them).
TEST_F(DefaultTest, ControlsCaptionsPanelsAndColours) {
    frmDefault& d = show();
    const struct {
        QWidget* control;
        const char* caption;
        QWidget* container;
    } rows[] = {
        {d.pnlLeft, "", &d},
        {d.cbxDriveIn, "", d.pnlLeft},
        {d.lblDriveIn, "圧縮ﾌｧｲﾙ格納ﾄﾞﾗｲﾌﾞ名", d.pnlLeft},
        {d.dlbDriveIn, "", d.pnlLeft},
        {d.lblDirIn, "圧縮ﾌｧｲﾙ格納ﾃﾞｨﾚｸﾄﾘ名", d.pnlLeft},
        {d.dlbDirIn, "", d.pnlLeft},
        {d.txbDirInPath, "", d.pnlLeft},
        {d.pnlRight, "", &d},
        {d.lblDriveOut, "異常圧縮ﾌｧｲﾙ移動ﾄﾞﾗｲﾌﾞ名", d.pnlRight},
        {d.dlbDriveOut, "", d.pnlRight},
        {d.lblDirOut, "異常圧縮ﾌｧｲﾙ移動ﾃﾞｨﾚｸﾄﾘ名", d.pnlRight},
        {d.dlbDirOut, "", d.pnlRight},
        {d.txbDirOutPath, "", d.pnlRight},
        {d.pnlDown, "", &d},
        {d.btnOk, "設定", d.pnlDown},
        {d.btnCancel, "ｷｬﾝｾﾙ", d.pnlDown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        EXPECT_EQ(row.control->parentWidget(), row.container);
        // The cast gives null for anything that is not a button, so panels and lists are checked
        // for their parent alone and the empty caption in their rows is not compared.
        if (auto* button = qobject_cast<QAbstractButton*>(row.control)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(row.caption));
        }
        if (auto* label = qobject_cast<QLabel*>(row.control)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(row.caption));
        }
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{d.dlbDriveIn, d.dlbDirIn, d.txbDirInPath, d.dlbDriveOut,
                                         d.dlbDirOut, d.txbDirOutPath}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(w->palette().color(QPalette::Text), QColor(Qt::black));
    }
    EXPECT_EQ(d.cbxDriveIn->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(d.cbxDriveIn->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_NE(d.cbxDriveIn->palette().color(QPalette::Base), QColor(192, 192, 192)); // a white box
    // Without this flag Qt does not fill a child widget's background with its Window colour, and
    // the grey set in the palette would not be painted by it.
    EXPECT_TRUE(d.cbxDriveIn->autoFillBackground());
    EXPECT_EQ(geometryTwips(d.cbxDriveIn).width, 255);
    EXPECT_EQ(geometryTwips(d.btnOk).width, 1095);
    EXPECT_EQ(geometryTwips(d.btnCancel).height, 375);
}

TEST_F(DefaultTest, TabOrder) {
    frmDefault& d = show();
    // The two read-only path boxes come last, after the buttons, so that Tab reaches the controls
    // that can be changed first.
    expectTabOrder({d.cbxDriveIn, d.dlbDriveIn, d.dlbDirIn, d.dlbDriveOut, d.dlbDirOut, d.btnOk,
                    d.btnCancel, d.txbDirInPath, d.txbDirOutPath});
}

TEST_F(DefaultTest, FontSetGivesTheUsersFont) {
    // Has to come before show(), which builds the dialog.
    useFont();
    frmDefault& d = show();
    expectUserFont({&d, d.pnlLeft, d.lblDriveIn, d.dlbDriveIn, d.dlbDirIn, d.lblDirIn,
                    d.txbDirInPath, d.pnlRight, d.lblDriveOut, d.dlbDriveOut, d.dlbDirOut,
                    d.lblDirOut, d.txbDirOutPath, d.pnlDown, d.btnOk, d.btnCancel});
}

// Esc cancels from wherever the focus is, as the dialog's cancel button.
TEST_F(DefaultTest, EscFromAListCancels) {
    const Settings before = settings;
    frmDefault& d = show();
    for (QWidget* focus :
         std::initializer_list<QWidget*>{d.dlbDirIn, d.dlbDriveOut, d.txbDirInPath}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        show();
        d.activateWindow();
        // Focus is only given within an active window, so the keys below would otherwise depend on
        // the window manager's timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        // Makes a pending change, so that cancelling has something to discard; the comparison
        // after the loop covers all three passes.
        click(d.cbxDriveIn);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(settings, before);
}

// A folder that is gone opens the current directory instead, and the user can confirm it at once.
TEST_F(DefaultTest, AStoredFolderThatIsGoneFallsBackToTheCurrentDirectory) {
    const QString current = QDir::currentPath() + '/';
    // Pointers to members let one body check both halves: the stored setting, the dialog's chosen
    // path and the box that shows it.
    const struct {
        const char* name;
        QString Settings::*field;
        QString frmDefault::*chosen;
        QLineEdit* frmDefault::*box;
    } rows[] = {
        {"input", &Settings::Dir_In, &frmDefault::strInPath, &frmDefault::txbDirInPath},
        {"output", &Settings::Dir_Out, &frmDefault::strOutPath, &frmDefault::txbDirOutPath}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Confirming below writes the current directory into settings, so the state is put back
        // for the next row.
        Settings saved = settings;
        settings.*row.field = folder(QStringLiteral("Gone/Away/"));
        dialog.reset();
        frmDefault& d = show();
        EXPECT_EQ(d.*row.chosen, current);
        EXPECT_EQ((d.*row.box)->text(), Path_Short(current));
        // The folder shown is not the stored one, which counts as a change without a click by the
        // user.
        EXPECT_TRUE(d.blnChange);
        EXPECT_TRUE(d.btnOk->isEnabled());
        click(d.btnOk);
        EXPECT_EQ(settings.*row.field, current);
        settings = saved;
    }
}

TEST_F(DefaultTest, TheOutputHalfIsGreyedWithoutMovingYetStored) {
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving);
        settings.Dir_Out_Yuko = moving;
        // The pass before stored Start/ as the input folder. Putting Start/Here/ back makes the
        // move to Start below a change again, without which there would be nothing to confirm.
        settings.Dir_In = folder(QStringLiteral("Start/Here/"));
        settings.Dir_Out = folder(QStringLiteral("Out/MixedCase/"));
        dialog.reset();
        frmDefault& d = show();
        for (QWidget* w : outputHalf(d))
            EXPECT_EQ(w->isEnabled(), moving);
        d.dlbDirIn->setPath(folder(QStringLiteral("Start")));
        click(d.btnOk);
        // The output folder is written with the rest even while its half is greyed, and keeps its
        // value.
        EXPECT_EQ(settings.Dir_Out, folder(QStringLiteral("Out/MixedCase/")));
        EXPECT_EQ(settings.Dir_Out_Yuko, moving); // only frmOption writes it
        EXPECT_EQ(settings.Dir_In, folder(QStringLiteral("Start/")));
    }
}

TEST_F(DefaultTest, ClearingTheInputBoxGreysTheInputHalfAndStoresTheShownFolder) {
    frmDefault& d = show();
    click(d.cbxDriveIn);
    for (QWidget* w : inputHalf(d))
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.btnOk->isEnabled());
    click(d.btnOk);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(settings.Dir_In_Yuko);
    // Clearing the box switches the input folder off but does not erase it.
    EXPECT_EQ(settings.Dir_In, folder(QStringLiteral("Start/Here/")));

    show();
    EXPECT_FALSE(d.cbxDriveIn->isChecked());
    for (QWidget* w : inputHalf(d))
        EXPECT_FALSE(w->isEnabled());
}

// Folders are kept as spelled on disk and end in exactly one "/", the root included.
TEST_F(DefaultTest, ChosenFoldersEndInOneSlash) {
    // The rows run through one dialog, and each opens another folder than the row before stored,
    // so that there is something to confirm every time. "Out" gains its slash, "Out/MixedCase/"
    // keeps the one it has, and "/" must not become "//".
    const struct {
        QString open, stored;
    } rows[] = {
        {QStringLiteral("/"), QStringLiteral("/")},
        {folder(QStringLiteral("Out/MixedCase/")), folder(QStringLiteral("Out/MixedCase/"))},
        {folder(QStringLiteral("Out")), folder(QStringLiteral("Out/"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.open.toStdString());
        frmDefault& d = show();
        ASSERT_TRUE(d.dlbDirIn->setPath(row.open));
        EXPECT_EQ(d.strInPath, row.stored);
        click(d.btnOk);
        EXPECT_EQ(settings.Dir_In, row.stored);
    }
}

TEST_F(DefaultTest, AStoredRootIsShownAndKeptAsOneSlash) {
    settings.Dir_In = QStringLiteral("/");
    frmDefault& d = show();
    EXPECT_EQ(d.strInPath, "/");
    // A root that came back as "//" would no longer equal the stored folder; the disabled button
    // shows that loading it is no change.
    EXPECT_FALSE(d.btnOk->isEnabled());
}

TEST_F(DefaultTest, EnterInTheDriveListMovesToTheFolderList) {
    frmDefault& d = show();
    d.activateWindow();
    // QApplication::focusWidget() gives null while no window of the program is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.dlbDriveIn->setFocus();
    QTest::keyClick(d.dlbDriveIn, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.dlbDirIn);
    EXPECT_EQ(d.strInPath, settings.Dir_In); // the folder list did not move
}

// Enter opens the highlighted folder and does not confirm the dialog; Backspace goes up.
TEST_F(DefaultTest, EnterAndBackspaceInTheFolderListMoveBetweenFolders) {
    settings.Dir_In = folder(QStringLiteral("Start/"));
    frmDefault& d = show();
    // The row after the open folder's is its first subfolder. Start holds nothing but Here, so
    // Enter must lead to Start/Here/.
    d.dlbDirIn->setCurrentRow(d.dlbDirIn->openIndex() + 1);
    QTest::keyClick(d.dlbDirIn, Qt::Key_Return);
    EXPECT_EQ(d.strInPath, folder(QStringLiteral("Start/Here/")));
    // Still open: the list used the key itself and did not pass it on to btnOk.
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.dlbDirIn, Qt::Key_Backspace);
    EXPECT_EQ(d.strInPath, folder(QStringLiteral("Start/")));
    EXPECT_TRUE(d.btnOk->isEnabled());
    EXPECT_TRUE(d.isVisible());
}

TEST_F(DefaultTest, ADriveChangeOpensThatDrive) {
    frmDefault& d = show();
    // Looks for the first mounted drive that is not the one shown and that this user can read, as
    // an unreadable one could not be listed. The index stays -1 if there is none, and the test is
    // then skipped.
    int other = -1;
    for (int i = 0; i < d.dlbDriveIn->count() && other < 0; ++i)
        if (d.dlbDriveIn->itemData(i).toString() != d.dlbDriveIn->drive() &&
            QFileInfo(d.dlbDriveIn->itemData(i).toString()).isReadable())
            other = i;
    if (other < 0) GTEST_SKIP() << "only one file system is mounted here";
    const QString mountPoint = d.dlbDriveIn->itemData(other).toString();
    d.dlbDriveIn->setCurrentIndex(other);
    EXPECT_EQ(d.dlbDirIn->path(), QDir::cleanPath(mountPoint));
    // The list's path has no trailing slash but strInPath has: a drive at /boot gives "/boot" and
    // "/boot/", while one at "/" gives "/" for both.
    EXPECT_EQ(d.strInPath, mountPoint.endsWith('/') ? mountPoint : mountPoint + '/');
    EXPECT_TRUE(d.btnOk->isEnabled());
}

TEST_F(DefaultTest, CancelAndEscStoreNothing) {
    const Settings before = settings;
    frmDefault& d = show();
    click(d.cbxDriveIn);
    click(d.btnCancel);
    EXPECT_FALSE(d.isVisible());
    show();
    click(d.cbxDriveIn);
    // Sent to the dialog itself, where EscFromAListCancels sends it to the controls inside.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(settings, before);
}

// The resize rule in twips, with the design heights: labels 195, drive lists 315, paths 375.
TEST_F(DefaultTest, ResizeRule) {
    frmDefault& d = show();
    d.setMinimumHeight(0); // the rule's own guards, below the dialog's least height
    // For 6060 x 4155: half is 6060 / 2 = 3030, inner 3030 - 240 = 2790 and label 3030 - 600 =
    // 2430. The button bar takes 615 of the height and leaves 3540. The fixed 1080 are the two
    // labels, the drive list and the path box (195 + 195 + 315 + 375), and the 300 are six gaps of
    // 50, so 2160 remain for the folder list. The path box starts at 905 + 2160 + 50 = 3115.
    // okLeft is 6060 - 1095 - 120 = 4845, and cancelLeft lies another 1215 to the left.
    const struct {
        int width, height;
        int half, inner, label, list, pathTop, okLeft, cancelLeft;
    } rows[] = {
        // The design size: free folder-list height 3540 - 300 - 1080.
        {6060, 4155, 3030, 2790, 2430, 2160, 3115, 4845, 3630},
        // An odd width splits into two equal panels of the rounded half.
        {6061, 4155, 3031, 2791, 2431, 2160, 3115, 4846, 3631},
        {6063, 4155, 3032, 2792, 2432, 2160, 3115, 4848, 3633},
        // Too little height for the folder lists: the vertical layout stays, widths follow.
        {5600, 1995, 2800, 2560, 2200, 2160, 3115, 4385, 3170},
    };
    // The order of the rows matters. At a height of 1995 the panels get 1380, and 1380 - 300 -
    // 1080 leaves 0 for the folder lists, so the last row expects the 2160 and 3115 set by the row
    // before.
    for (const auto& row : rows) {
        // Puts both sizes into one readable number, such as 60604155 for 6060 x 4155.
        SCOPED_TRACE(row.width * 10000 + row.height);
        d.resizeTwips(row.width, row.height);
        EXPECT_EQ(geometryTwips(d.pnlLeft).width, row.half);
        // The panels follow the height even in the row where the lists inside them do not. With an
        // odd width the two halves together are one twip wider than the dialog: 2 x 3031 = 6062
        // for 6061.
        EXPECT_EQ(geometryTwips(d.pnlRight), (TwipsRect{row.half, 0, row.half, row.height - 615}));
        EXPECT_EQ(geometryTwips(d.pnlDown), (TwipsRect{0, row.height - 615, row.width, 615}));
        for (QWidget* w : {static_cast<QWidget*>(d.dlbDriveIn), static_cast<QWidget*>(d.dlbDirOut),
                           static_cast<QWidget*>(d.txbDirInPath)})
            EXPECT_EQ(geometryTwips(w).width, row.inner);
        // A label is never narrower than its caption.
        for (QLabel* label : {d.lblDriveIn, d.lblDriveOut})
            EXPECT_EQ(geometryTwips(label).width, std::max(row.label, caption(label)))
                << label->objectName().toStdString();
        EXPECT_EQ(geometryTwips(d.cbxDriveIn).top, 50);
        // Each top is the one before plus that control's height and a gap of 50: 50 + 195 + 50 =
        // 295, then 295 + 315 + 50 = 660, then 660 + 195 + 50 = 905.
        EXPECT_EQ(geometryTwips(d.dlbDriveOut).top, 295);
        EXPECT_EQ(geometryTwips(d.lblDirIn).top, 660);
        EXPECT_EQ(geometryTwips(d.dlbDirIn), (TwipsRect{120, 905, row.inner, row.list}));
        EXPECT_EQ(geometryTwips(d.dlbDirOut).height, row.list);
        EXPECT_EQ(geometryTwips(d.txbDirOutPath).top, row.pathTop);
        EXPECT_EQ(geometryTwips(d.btnOk).left, row.okLeft);
        EXPECT_EQ(geometryTwips(d.btnCancel).left, row.cancelLeft);
    }
}

// The first start's width (and any narrower one) gives the dialog the width at which every label
// shows its whole caption inside its half.
TEST_F(DefaultTest, ANarrowDialogShowsEveryLabelWhole) {
    for (const bool bold : {false, true}) { // the stored font, and the same bold
        SCOPED_TRACE(bold);
        settings.Font_Bold = bold;
        // The wanted width depends on the font, so the dialog is built again for the bold one.
        dialog.reset();
        frmDefault& d = show(); // no stored size: the first start's 5000 x 5000 twips
        EXPECT_GT(d.width(), twipsToPixels(5000, &d));
        for (int width : {5000, 2000}) {
            d.resizeTwips(width, 5000);
            // Both requests are below the minimum, so both end at the same width.
            EXPECT_EQ(d.width(), d.minimumWidth());
            for (QLabel* label : {d.lblDriveIn, d.lblDirIn, d.lblDriveOut, d.lblDirOut}) {
                const std::string name = label->objectName().toStdString();
                EXPECT_GE(label->width(), label->sizeHint().width()) << name;
                // A label may be wide enough and still run out of its panel, so its right end is
                // checked as well.
                EXPECT_LE(label->x() + label->sizeHint().width(), label->parentWidget()->width())
                    << name;
            }
        }
    }
}

// The dialog cannot be made lower than the height at which both folder lists show a line and
// the path boxes and the buttons lie whole below them.
TEST_F(DefaultTest, TheLowestDialogShowsALineOfEachFolderList) {
    frmDefault& d = show();
    d.resizeTwips(6060, 750); // 50 pixels
    // Lets pending resize and layout events run before anything is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(d.height(), d.minimumHeight());
    for (QListWidget* list :
         {static_cast<QListWidget*>(d.dlbDirIn), static_cast<QListWidget*>(d.dlbDirOut)}) {
        // item(0) is null in an empty list, and the next line would use it.
        ASSERT_GT(list->count(), 0);
        EXPECT_LE(list->visualItemRect(list->item(0)).height(), list->viewport()->height())
            << list->objectName().toStdString();
    }
    // QRect::bottom() is the last row inside the rectangle, so it has to be strictly less than the
    // height. The button's end below is mapped from one row past its last, where equal is still
    // inside.
    EXPECT_LT(d.txbDirInPath->geometry().bottom(), d.pnlLeft->height());
    EXPECT_LE(d.btnOk->mapTo(&d, QPoint(0, d.btnOk->height())).y(), d.height());
}

// Lower than the button bar: the panels keep the height they had, nothing moves vertically.
TEST_F(DefaultTest, ResizeBelowTheButtonBarKeepsThePanelHeight) {
    frmDefault& d = show();
    d.setMinimumHeight(0); // the rule's own guard, below the dialog's least height
    // Gives the panels a known height first: 4155 - 615 = 3540. The next height would leave 400 -
    // 615 = -215, so the earlier values have to stay.
    d.resizeTwips(6060, 4155);
    d.resizeTwips(6060, 400);
    EXPECT_EQ(geometryTwips(d.pnlLeft).height, 3540);
    EXPECT_EQ(geometryTwips(d.dlbDirIn).height, 2160);
}

TEST_F(DefaultTest, TheFirstShowTakesTheStoredRectangle) {
    // Written before show(), as the stored size is read for the dialog's first show.
    for (const auto& [key, value] :
         {std::pair{"Default_Width", "7000"}, {"Default_Height", "4500"}})
        store.write(QString::fromLatin1(key), QString::fromLatin1(value));
    frmDefault& d = show();
    EXPECT_EQ(d.size(), QSize(twipsToPixels(7000, &d), twipsToPixels(4500, &d)));
    EXPECT_EQ(geometryTwips(d.pnlLeft).width, 3500);
    // 4500 - 615 - 300 - 1080 = 2505, by the same rule as in ResizeRule.
    EXPECT_EQ(geometryTwips(d.dlbDirIn).height, 4500 - 615 - 300 - 1080);
}

// Folders whose names are not UTF-8 open as stored (no fallback to the current directory), are
// shown with \xNN, and a chosen one is stored with its exact bytes.
TEST_F(DefaultTest, FoldersOfAnyNameOpenShowReadablyAndAreStoredExactly) {
    // Lives as long as the test, so the folders are there while the dialog has them open.
    const ByteNamedDir names;
    ASSERT_TRUE(names.isValid());
    const QString in = names.makeFolder(kShiftJisFolder) + u'/';
    const QString out = names.makeFolder("caf\xE9") + u'/';
    const QString chosen = names.makeFolder(kShiftJisFolder + "/\x80");
    settings.Dir_In = in;
    settings.Dir_Out = out;
    frmDefault& d = show();
    EXPECT_EQ(d.strInPath, in);
    EXPECT_EQ(d.strOutPath, out);
    // The Shift-JIS name is shown as readable text, whereas the lone byte E9 in the other folder
    // appears as the four characters \xE9.
    EXPECT_EQ(d.txbDirInPath->text(), Path_Short(displayName(names.path()) + u"/データ/"_qs));
    EXPECT_EQ(d.txbDirOutPath->text(), Path_Short(displayName(names.path()) + u"/caf\\xE9/"_qs));
    ASSERT_TRUE(d.dlbDirIn->setPath(chosen));
    click(d.btnOk);
    // Compared as encoded bytes, since the names on disk are what has to survive the way through
    // the dialog, not their displayed form.
    EXPECT_EQ(encodeFileName(settings.Dir_In), encodeFileName(chosen) + '/');
}

} // namespace
