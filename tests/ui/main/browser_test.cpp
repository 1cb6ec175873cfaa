/*
 * Drives the left panel of the main window through its own widgets: the file list, the execution
 * list, the folder and drive lists and the buttons between them. The Browser fixture starts the
 * window and opens a work folder; a test then makes files there, selects and clicks, and reads
 * back the entries, the state of the check buttons and the messages the prompter recorded. A file
 * made after the start is not listed until the file list is read again, so the order of making,
 * refreshing, selecting and clicking matters. Settings are changed in place and take effect on the
 * file list through Pattern_Make.
 */
#include "main_fixture.h"

#include "ui/dialogs/frm_option.h"
#include "ui/main/log_list.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/fitted_label.h"
#include "ui/widgets/picture_button.h"
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Compared in full with the recorded message, so the full-width digits matter: an ASCII 1000 here
// would no longer be equal.
const QString kLimit = QStringLiteral("検査で実行できるファイル数は最大１０００までです。");

class Browser : public MainFixture {
  protected:
    // The window has to be started before its panel can be reached. The pattern is then set by
    // hand, so that these tests do not depend on which formats the settings switch on; files named
    // in lower case still match it.
    void SetUp() override {
        MainFixture::SetUp();
        start();
        window->pnlLeft->flbFileIn->setPattern("*.LZH");
        browseWork();
    }
    QString work(const QString& name) const { return workDir() + u'/' + name; }
    // Refreshes first, since files made after SetUp are not in the list yet. Each item is then set
    // or unset, so the call replaces an earlier selection instead of adding to it. Names are
    // compared exactly, and one that is not listed is passed over without a failure.
    void selectFiles(const QStringList& names) {
        window->pnlLeft->flbFileIn->refresh();
        for (int i = 0; i < window->pnlLeft->flbFileIn->count(); ++i)
            window->pnlLeft->flbFileIn->item(i)->setSelected(
                names.contains(window->pnlLeft->flbFileIn->item(i)->text()));
    }
    // The paths need not exist: entries given straight to Command_Add are taken without the look
    // at the disk that the add buttons make. They lie outside the work folder, so they cannot
    // collide with a file a test adds.
    void fillEntries(int count) {
        QStringList many;
        for (int i = 0; i < count; ++i)
            many << QStringLiteral("/elsewhere/%1.lzh").arg(i);
        window->pnlLeft->Command_Add(many);
    }
    // Returns the state of the first button and expects the other two to agree with it. A
    // disagreement fails the test here, even if the caller's own expectation about the returned
    // value holds.
    bool checkButtonsEnabled() const {
        const bool first = window->btnUnall[0]->isEnabled();
        EXPECT_EQ(window->btnUnall[1]->isEnabled(), first);
        EXPECT_EQ(window->btnUnall[2]->isEnabled(), first);
        return first;
    }
};

struct PatternRow {
    bool lzh, zip, arj, cab; // format switch and library available
    bool exe, x, lha;        // variants (exe on the first format that is in)
    // The expected result: the formats that are in, in the order of the flags above, then EXE, X
    // and LHA. When no format is in, a fixed pattern is expected instead of an empty one.
    const char* pattern;
};

class PatternMake : public MainFixture, public testing::WithParamInterface<PatternRow> {};

TEST_P(PatternMake, BuildsTheFileListPatternFromTheSettings) {
    start();
    const PatternRow& row = GetParam();
    // Indexed together with settings.formats by both loops below, so it needs one flag per format
    // in the same order as that array.
    const bool in[] = {row.lzh, row.zip, row.arj, row.cab};
    for (int f = 0; f < kFormatCount; ++f) {
        settings.formats[f].enabled = in[f];
        settings.formats[f].available = in[f];
        settings.formats[f].exe = false;
    }
    // One exe flag is enough to bring *.EXE into the pattern. For the row with ZIP alone the loop
    // stops at f = 1 and sets it there. With no format in, no exe flag is set at all, whatever the
    // row says.
    for (int f = 0; f < kFormatCount; ++f)
        if (in[f]) {
            settings.formats[f].exe = row.exe;
            break;
        }
    // Set even when LZH itself is not in. The ZIP row relies on this: x and lha are both on, yet
    // the result is just *.ZIP;*.EXE, so LZH's variants must count for nothing without LZH.
    settings[LZH].x = row.x;
    settings[LZH].lha = row.lha;
    window->pnlLeft->Pattern_Make();
    EXPECT_EQ(window->pnlLeft->flbFileIn->pattern(), QString::fromUtf8(row.pattern));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PatternMake,
    testing::Values(PatternRow{true, false, true, false, false, false, false, "*.LZH;*.ARJ"},
                    PatternRow{false, false, false, false, true, true, true, "abcdzyxw.___"},
                    PatternRow{false, true, false, false, true, true, true, "*.ZIP;*.EXE"},
                    PatternRow{true, true, true, false, true, true, true,
                               "*.LZH;*.ZIP;*.ARJ;*.EXE;*.X;*.LHA"},
                    PatternRow{false, false, true, true, false, false, false, "*.ARJ;*.CAB"}));

TEST_F(Browser, TheDefaultSettingsWithEveryLibraryListLzhAndArjFiles) {
    for (const char* name : {"a.lzh", "b.ARJ", "c.zip", "d.exe", "e.lha"})
        makeFile(name);
    settings = Settings();
    // A format is listed when it is both enabled and available. Here LZH and ARJ are given both
    // flags, CAB is switched on without a library being set for it, and ZIP gets a library without
    // being switched on. Of the five files that leaves a.lzh and b.ARJ.
    settings[LZH].enabled = settings[ARJ].enabled = settings[CAB].enabled = true;
    for (Format f : {LZH, ZIP, ARJ})
        settings[f].available = true;
    window->pnlLeft->Pattern_Make();
    window->pnlLeft->flbFileIn->refresh();
    ASSERT_EQ(window->pnlLeft->flbFileIn->count(), 2);
    EXPECT_EQ(window->pnlLeft->flbFileIn->item(0)->text(), "a.lzh");
    EXPECT_EQ(window->pnlLeft->flbFileIn->item(1)->text(), "b.ARJ");
}

TEST_F(Browser, AddingTheSameFileTwiceKeepsOneEntryAsSpelledOnDisk) {
    makeFile("Sample.lzh");
    makeFile("other.lzh");
    selectFiles({"Sample.lzh"});
    window->pnlLeft->btnOneAdd->click();
    EXPECT_EQ(entries(), QStringList{work("Sample.lzh")});
    EXPECT_TRUE(window->pnlLeft->flbFileIn->selectedItems().isEmpty());
    // This adds all listed files, so it meets Sample.lzh a second time. The entry has to stay
    // single and in its first place, and the duplicate raises no message.
    window->pnlLeft->btnAllAdd->click();
    EXPECT_EQ(entries(), (QStringList{work("Sample.lzh"), work("other.lzh")}));
    EXPECT_TRUE(prompter.informations.isEmpty());
}

// A double-click or Enter (either Enter key) on a file adds it as btnOneAdd does: with the other
// selected files, the selection cleared, the check buttons enabled, the limit obeyed.
TEST_F(Browser, DoubleClickAndEnterOnAFileAddIt) {
    for (const char* name : {"a.lzh", "b.lzh", "c.lzh", "d.lzh"})
        makeFile(name);
    FileList* files = window->pnlLeft->flbFileIn;
    files->refresh();
    // The click positions below come from the item's rectangle in the view, so the window is shown
    // and laid out before they are computed.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Yields a null pointer when the name is not listed, because value(0) on an empty result gives
    // a default value.
    const auto row = [&](const char* name) {
        return files->findItems(QString::fromLatin1(name), Qt::MatchExactly).value(0);
    };
    QListWidgetItem* a = row("a.lzh");
    ASSERT_TRUE(a);
    const QPoint at = files->visualItemRect(a).center();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(entries().isEmpty()) << "a click only selects";
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(entries(), QStringList{work("a.lzh")});
    EXPECT_TRUE(files->selectedItems().isEmpty());
    EXPECT_TRUE(checkButtonsEnabled());

    row("b.lzh")->setSelected(true);
    // NoUpdate makes c.lzh the current item without selecting it or dropping b.lzh. Enter must
    // then add both, the selected one and the current one.
    files->setCurrentItem(row("c.lzh"), QItemSelectionModel::NoUpdate);
    files->setFocus();
    QTest::keyClick(files, Qt::Key_Return);
    EXPECT_EQ(entries(), (QStringList{work("a.lzh"), work("b.lzh"), work("c.lzh")}));
    files->setCurrentItem(row("d.lzh"), QItemSelectionModel::NoUpdate);
    // The Enter key of the keypad is a key code of its own, separate from Return. The earlier add
    // cleared the selection, so d.lzh is added just for being current, and three entries become
    // four.
    QTest::keyClick(files, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(entries().size(), 4);

    // The list is filled exactly to the limit, so adding one more file must leave the count at
    // 1000 and give the message once.
    window->pnlLeft->ltbKaitouIn->clear();
    fillEntries(1000);
    files->setCurrentItem(row("b.lzh"), QItemSelectionModel::NoUpdate);
    QTest::keyClick(files, Qt::Key_Return);
    EXPECT_EQ(entries().size(), 1000);
    EXPECT_EQ(prompter.informations, QStringList{kLimit});
}

TEST_F(Browser, AFileThatDisappearedIsSkippedSilently) {
    makeFile("a.lzh");
    makeFile("b.lzh");
    selectFiles({"a.lzh", "b.lzh"});
    // Deleted after the selection was made and without a refresh, so the file list still shows and
    // selects a.lzh when the button is clicked.
    QFile::remove(work("a.lzh"));
    window->pnlLeft->btnOneAdd->click();
    EXPECT_EQ(entries(), QStringList{work("b.lzh")});
}

// Rows: entries already present, files on disk (sorted), which are selected, the add button,
// files that vanish before the click; then the entries added and whether the message appeared.
struct LimitRow {
    int present;
    bool selectedOnly;
    QStringList selected;
    QStringList vanished;
    QStringList added;
    bool message;
};

class Limit : public Browser, public testing::WithParamInterface<LimitRow> {};

TEST_P(Limit, AtMostAThousandEntriesAreCollected) {
    const LimitRow& row = GetParam();
    for (const char* name : {"a.lzh", "b.lzh", "c.lzh"})
        makeFile(name);
    // The order of these steps makes the case: the files exist when selectFiles reads the folder,
    // and some are deleted afterwards. The list is therefore out of date at the click, and the
    // button has to find that out for itself.
    fillEntries(row.present);
    selectFiles(row.selected);
    for (const QString& name : row.vanished)
        QFile::remove(work(name));
    (row.selectedOnly ? window->pnlLeft->btnOneAdd : window->pnlLeft->btnAllAdd)->click();
    // Skips the filler entries and cuts the folder and its slash from the rest. With 999 present,
    // the entry at index 999 becomes just "a.lzh".
    QStringList added;
    for (const QString& e : entries().mid(row.present))
        added << e.mid(workDir().size() + 1);
    EXPECT_EQ(added, row.added);
    // At most one message is expected, however many files were left over.
    EXPECT_EQ(prompter.informations, row.message ? QStringList{kLimit} : QStringList{});
}

// In the first row a.lzh becomes entry 1000, b.lzh finds the list full, and one message covers
// both b.lzh and c.lzh. Reaching the limit is no error: with b.lzh and c.lzh gone, 999 + 1 = 1000
// fits and nothing is said.
INSTANTIATE_TEST_SUITE_P(
    Rows, Limit,
    testing::Values(LimitRow{999, true, {"a.lzh", "b.lzh", "c.lzh"}, {}, {"a.lzh"}, true},
                    LimitRow{1000, true, {"a.lzh"}, {}, {}, true},
                    LimitRow{999, false, {}, {}, {"a.lzh"}, true},
                    LimitRow{1000, false, {}, {}, {}, true},
                    // btnAllAdd looks at the disk first: files that are gone raise nothing.
                    LimitRow{1000, false, {}, {"a.lzh", "b.lzh", "c.lzh"}, {}, false},
                    LimitRow{999, false, {}, {"b.lzh", "c.lzh"}, {"a.lzh"}, false},
                    // btnOneAdd tests the limit first, even for a file that is gone.
                    LimitRow{1000, true, {"a.lzh"}, {"a.lzh"}, {}, true}));

// Two cases where removing by row number easily goes wrong. The last row has nothing after it to
// move up, and with adjacent rows 1 and 2 the removal of /p/1 moves /p/2 to row 1, where a loop
// counting upwards would step over it.
TEST_F(Browser, RemovingTheSelectedLastEntryOrAdjacentOnes) {
    window->pnlLeft->Command_Add({"/p/0", "/p/1", "/p/2", "/p/3", "/p/4"});
    window->pnlLeft->ltbKaitouIn->item(4)->setSelected(true);
    window->pnlLeft->btnOneDel->click();
    EXPECT_EQ(entries(), (QStringList{"/p/0", "/p/1", "/p/2", "/p/3"}));
    window->pnlLeft->ltbKaitouIn->item(1)->setSelected(true);
    window->pnlLeft->ltbKaitouIn->item(2)->setSelected(true);
    window->pnlLeft->btnOneDel->click();
    EXPECT_EQ(entries(), (QStringList{"/p/0", "/p/3"}));
    window->pnlLeft->btnAllDel->click();
    EXPECT_EQ(entries(), QStringList{});
}

// The Delete key in the execution list and its menu's 削除 remove the selected entries, 全て削除
// all of them, as btnOneDel and btnAllDel do.
TEST_F(Browser, DeleteAndTheExecutionListMenuRemoveEntries) {
    QListWidget* list = window->pnlLeft->ltbKaitouIn;
    // A widget gets the keyboard focus only once its window is active, so this comes before
    // setFocus and the Delete key.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->pnlLeft->Command_Add({"/p/0", "/p/1", "/p/2", "/p/3"});
    window->Check_Enable();
    list->setFocus();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(entries(), (QStringList{"/p/1", "/p/3"}));
    EXPECT_TRUE(checkButtonsEnabled());

    // The menu consists of the list's own actions, so they can be triggered without opening a
    // popup. The size is asserted because menu[0] and menu[1] are used right after.
    ASSERT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> menu = list->actions();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]->text(), "削除");
    EXPECT_EQ(menu[1]->text(), "全て削除");
    // Row 1 is /p/3 by now, since the Delete key left /p/1 and /p/3.
    list->item(1)->setSelected(true);
    menu[0]->trigger();
    EXPECT_EQ(entries(), QStringList{"/p/1"});
    menu[1]->trigger();
    EXPECT_EQ(entries(), QStringList{});
    EXPECT_FALSE(checkButtonsEnabled());
}

// F5 reads the shown folder again at once: a new file and a new subfolder appear.
TEST_F(Browser, F5ReadsTheFolderAgain) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->lstExec->setFocus(); // anywhere in the window
    makeFile("new.lzh");
    QDir(workDir()).mkdir("newfolder");
    ASSERT_EQ(window->pnlLeft->flbFileIn->count(), 0); // not yet seen
    QTest::keyClick(window->lstExec, Qt::Key_F5);
    EXPECT_EQ(window->pnlLeft->flbFileIn->count(), 1);
    const FolderList* folders = window->pnlLeft->dlbDirIn;
    EXPECT_EQ(folders->entryPath(folders->count() - 1), workDir() + "/newfolder");
}

TEST_F(Browser, TheCheckButtonsFollowTheListAfterEveryChange) {
    EXPECT_FALSE(checkButtonsEnabled());
    EXPECT_FALSE(window->btnCancel->isEnabled());
    makeFile("a.lzh");
    selectFiles({"a.lzh"});
    window->pnlLeft->btnOneAdd->click();
    EXPECT_TRUE(checkButtonsEnabled());
    window->pnlLeft->ltbKaitouIn->item(0)->setSelected(true);
    window->pnlLeft->btnOneDel->click();
    EXPECT_FALSE(checkButtonsEnabled());
    window->pnlLeft->btnAllAdd->click();
    EXPECT_TRUE(checkButtonsEnabled());
    window->pnlLeft->btnAllDel->click();
    EXPECT_FALSE(checkButtonsEnabled());
    window->pnlLeft->btnOneDel->click(); // on an empty list
    EXPECT_FALSE(checkButtonsEnabled());
}

TEST_F(Browser, ClearCbxEmptiesSelectionListAndLog) {
    makeFile("a.lzh");
    // Each of the three things to be emptied gets content first, so that an empty result
    // afterwards shows that Clear_Cbx did it.
    window->pnlLeft->Command_Add({"/p/0"});
    window->AddExec("line");
    selectFiles({"a.lzh"});
    window->Clear_Cbx();
    EXPECT_TRUE(window->pnlLeft->flbFileIn->selectedItems().isEmpty());
    EXPECT_EQ(window->pnlLeft->ltbKaitouIn->count(), 0);
    EXPECT_EQ(window->logModel().count(), 0);
    EXPECT_FALSE(checkButtonsEnabled());
}

TEST_F(Browser, BtnDirCopyOpensTheFolderOfTheCurrentEntry) {
    QDir(workDir()).mkpath("deep/er");
    const QString deeper = workDir() + "/deep/er";
    // Neither file is ever made. For the first entry it is enough that its folder exists; the
    // second has no folder either.
    window->pnlLeft->Command_Add({deeper + "/x.lzh", "/no/such/folder/y.lzh"});
    window->pnlLeft->ltbKaitouIn->setCurrentRow(0);
    window->pnlLeft->btnDirCopy->click();
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), deeper);
    EXPECT_EQ(window->pnlLeft->flbFileIn->path(), deeper);
    window->pnlLeft->ltbKaitouIn->setCurrentRow(1); // a folder that is gone: nothing happens
    window->pnlLeft->btnDirCopy->click();
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), deeper);
}

TEST_F(Browser, EnterInTheDriveListMovesTheFocusToTheFolderList) {
    window->pnlLeft->dlbDriveIn->setFocus();
    QTest::keyClick(window->pnlLeft->dlbDriveIn, Qt::Key_Return);
    // Asks the window for the child that holds its focus, which Qt remembers even while the window
    // is not active. That is why this test need not activate it.
    EXPECT_EQ(window->focusWidget(), window->pnlLeft->dlbDirIn);
}

TEST_F(Browser, BackspaceInTheFolderListOpensTheParentAndTheFileListFollows) {
    QDir(workDir()).mkpath("sub");
    makeFile("a.lzh");
    // Only the folder list is moved. The file list follows by itself and reads the folder anew
    // each time: empty in sub, then a.lzh after the step up, with no refresh in the test.
    window->pnlLeft->dlbDirIn->setPath(workDir() + "/sub");
    EXPECT_EQ(window->pnlLeft->flbFileIn->count(), 0);
    QTest::keyClick(window->pnlLeft->dlbDirIn, Qt::Key_Backspace);
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), workDir());
    EXPECT_EQ(window->pnlLeft->flbFileIn->count(), 1);
}

// Choosing a drive opens it in the folder list; one that cannot be opened puts the drive list
// back on the folder's drive, silently. (The drives are put in by hand: a real one cannot be
// mounted and unmounted here.)
TEST_F(Browser, AChosenDriveOpensAndOneThatCannotBeOpenedJumpsBack) {
    QDir(workDir()).mkpath("mounted");
    const QString before = window->pnlLeft->dlbDriveIn->drive();
    // The second argument is the path kept as the item's data. A new item goes to the end, so
    // count() - 1 selects it, and by the time setCurrentIndex returns the change has been handled.
    window->pnlLeft->dlbDriveIn->addItem("gone", "/no/such/mount");
    window->pnlLeft->dlbDriveIn->setCurrentIndex(window->pnlLeft->dlbDriveIn->count() - 1);
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), workDir());
    // The drive the list reports and the item it shows are checked apart, as both have to go back.
    EXPECT_EQ(window->pnlLeft->dlbDriveIn->drive(), before);
    EXPECT_EQ(window->pnlLeft->dlbDriveIn->currentData().toString(), before);
    EXPECT_TRUE(prompter.informations.isEmpty());

    window->pnlLeft->dlbDriveIn->addItem("mounted", workDir() + "/mounted");
    window->pnlLeft->dlbDriveIn->setCurrentIndex(window->pnlLeft->dlbDriveIn->count() - 1);
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), workDir() + "/mounted");
    EXPECT_EQ(window->pnlLeft->flbFileIn->path(), workDir() + "/mounted");
}

} // namespace

namespace {

// A folder's files of a format switched off (while its library is there) are named under the file
// list, by extension in name order, with where to switch them on; a click there opens (&O)ption.
// Files no library could check, or that the list shows, are not named.
TEST_F(Browser, TheFilesOfAFormatSwitchedOffAreNamedUnderTheFileList) {
    for (const char* name : {"a.lzh", "b.zip", "C.ZIP", "d.exe", "e.lha", "f.txt", "g.cab"})
        makeFile(name);
    // In the first row b.zip and C.ZIP count as two, whatever their case, and g.cab is not named
    // because CAB has no library. In the third the ZIP files drop out for that same reason, while
    // d.exe and e.lha are listed through the variants and so need no note. f.txt belongs to no
    // format and is never named.
    const struct {
        const char* name;
        bool zipAvailable, cabAvailable, variants;
        const char16_t* note; // the longest form; empty: no note
    } rows[] = {
        {"ZIP off, no variants", true, false, false,
         u"ZIP: 対象外 (2)　EXE: 対象外 (1)　LHA: 対象外 (1)　→ Option で対象に"},
        {"ZIP's library missing, the variants on", false, false, true, u""},
        {"CAB off with its library", false, true, true, u"CAB: 対象外 (1)　→ Option で対象に"},
    };
    const FooterList& note = *window->pnlLeft->flbFileIn;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row from fresh settings, so that no flag of the row before carries over.
        settings = Settings();
        settings[LZH].enabled = settings[ARJ].enabled = true;
        settings[ZIP].enabled = settings[CAB].enabled = false;
        settings[LZH].available = settings[ARJ].available = true;
        settings[ZIP].available = row.zipAvailable;
        settings[CAB].available = row.cabAvailable;
        settings[LZH].exe = settings[LZH].lha = row.variants;
        // With the other exe flags off, LZH's flag alone decides whether d.exe is listed.
        settings[ZIP].exe = settings[ARJ].exe = settings[LZH].x = false;
        window->pnlLeft->Pattern_Make();
        const QString expected = QString::fromUtf16(row.note);
        // value(0) gives an empty string if there are no forms, which equals the empty note of the
        // second row.
        EXPECT_EQ(note.footer().forms().value(0), expected);
        EXPECT_EQ(!note.footer().isHidden(), !expected.isEmpty());
        if (!expected.isEmpty()) {
            EXPECT_TRUE(note.footer().toolTip().contains(u"(&O)ption"_qs));
        }
    }
    // The first row again, then a click on the note: the options dialog comes (closed at once).
    settings[ZIP].available = true;
    window->pnlLeft->Pattern_Make();
    ASSERT_FALSE(note.footer().isHidden());
    // Has to be queued before the click: the dialog is modal and runs its own event loop inside
    // mouseClick, which would not return until something closes it. The timer fires in that loop.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    // note is a const reference and hands out a const label, while mouseClick needs one it can
    // send events to.
    QTest::mouseClick(const_cast<FittedLabel*>(&note.footer()), Qt::LeftButton);
    EXPECT_NE(window->optionDialog, nullptr);
}

} // namespace
