#include "main_fixture.h"
#include "tests/support/file_names.h"
#include "tests/support/paths.h"

#include "app/command_line.h"
#include "ui/dialogs/frm_about.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/picture_button.h"
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <optional>

namespace {

const char* const kRecordKeys[] = {
    "Lzh",     "Zip",         "Arj",       "Cab",          "Lzh_Exe",    "Zip_Exe", "Arj_Exe",
    "Cab_Exe", "Lzh_X",       "Lzh_Lha",   "Lzh_Opt",      "Zip_Opt",    "Arj_Opt", "Cab_Opt",
    "Dir_In",  "Dir_In_Yuko", "Dir_Out",   "Dir_Out_Yuko", "OldDir_In",  "Move 0",  "Move 1",
    "Move 2",  "Font_Name",   "Font_Size", "Font_Bold",    "Font_Italic"};
const char* const kWindowKeys[] = {"Main_WindowState", "Main_Left", "Main_Top", "Main_Width",
                                   "Main_Height"};
const char* const kDialogKeys[] = {"Option_Left",   "Option_Top",     "Default_Left", "Default_Top",
                                   "Default_Width", "Default_Height", "About_Left",   "About_Top"};
const QString kAbsent = QStringLiteral("<absent>");

class Startup : public MainFixture {
  protected:
    QString stored(const char* key) const {
        return SettingsStore(iniPath()).read(QString::fromLatin1(key), kAbsent);
    }
};

TEST_F(Startup, LoadSetsTitleAndLeavesTheButtonsDisabledWithAnEmptyList) {
    start();
    EXPECT_EQ(window->windowTitle(), "Tessarine for Win16");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->btnCancel->isEnabled());
    for (QPushButton* b : window->btnUnall)
        EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), QDir::currentPath());
}

TEST_F(Startup, CommandLineFilesAreAddedAsGivenSkippingEmptyAndMissingOnes) {
    const QString a = makeFile("a.lzh"), b = makeFile("b.lzh");
    start(commandFiles({a, "", b, workDir() + "/missing.lzh", a}));
    EXPECT_EQ(entries(), (QStringList{a, b, a}));
    for (QPushButton* button : window->btnUnall)
        EXPECT_TRUE(button->isEnabled());
}

// A name given relative to the current folder is listed with its folder, so btnDirCopy opens it.
TEST_F(Startup, ARelativeCommandLineNameIsListedWithItsFolder) {
    const QString a = makeFile("a.lzh");
    QDir(workDir()).mkpath("elsewhere");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workDir()));
    start(commandFiles({"a.lzh"}));
    QDir::setCurrent(before);
    EXPECT_EQ(entries(), QStringList{a});
    window->pnlLeft->dlbDirIn->setPath(workDir() + "/elsewhere");
    window->pnlLeft->ltbKaitouIn->setCurrentRow(0);
    window->pnlLeft->btnDirCopy->click();
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), workDir());
}

TEST_F(Startup, ADoubleQuoteInAnyArgumentAddsNothing) {
    const QString a = makeFile("a.lzh");
    start(commandFiles({a, "\"quoted\""}));
    EXPECT_EQ(entries(), QStringList{});
}

TEST_F(Startup, TheBrowserOpensDirInOrOldDirIn) {
    QDir(workDir()).mkpath("in");
    QDir(workDir()).mkpath("old");
    store->write("Dir_In", workDir() + "/in");
    store->write("OldDir_In", workDir() + "/old");
    ASSERT_TRUE(store->commit());
    start();
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), workDir() + "/in");
    window.reset();
    store = std::make_unique<SettingsStore>(iniPath());
    store->write("Dir_In_Yuko", "False");
    ASSERT_TRUE(store->commit());
    start();
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), workDir() + "/old");
}

// A stored folder whose name is not UTF-8 opens as it is, and the file list lists it; files of
// every name of the table given on the command line are added as they are.
TEST_F(Startup, FoldersAndCommandLineFilesOfAnyName) {
    const ByteNamedDir names;
    ASSERT_TRUE(names.isValid());
    const QString in = names.makeFolder(kShiftJisFolder);
    ASSERT_FALSE(names.makeFile(kShiftJisFolder + "/a\xFF.lzh", "x").isEmpty());
    store->write("Dir_In", in);
    ASSERT_TRUE(store->commit());
    QStringList given;
    for (const NamedBytes& row : fileNameTable())
        given << names.makeFile(row.bytes + ".lzh", "x");
    start(commandFiles(given + QStringList{names.path() + u'/' + decodeFileName("gone\x80")}),
          archiverDir());
    EXPECT_EQ(entries(), given);
    EXPECT_EQ(encodeFileName(window->pnlLeft->dlbDirIn->path()), encodeFileName(in));
    ASSERT_EQ(window->pnlLeft->flbFileIn->count(), 1);
    EXPECT_EQ(window->pnlLeft->flbFileIn->item(0)->text(), decodeFileName("a\xFF.lzh"));
}

TEST_F(Startup, AStoredFolderThatIsGoneOpensTheCurrentDirectory) {
    store->write("Dir_In", workDir() + "/gone/away");
    ASSERT_TRUE(store->commit());
    start();
    EXPECT_EQ(window->pnlLeft->dlbDirIn->path(), QDir::currentPath());
    EXPECT_EQ(window->pnlLeft->flbFileIn->path(), QDir::currentPath());
}

TEST_F(Startup, ClosingWritesEveryRecordKeyAndTheWindowKeysButNoDialogKeys) {
    start();
    window->close();
    for (const char* key : kRecordKeys)
        EXPECT_NE(stored(key), kAbsent) << key;
    for (const char* key : kWindowKeys)
        EXPECT_NE(stored(key), kAbsent) << key;
    for (const char* key : kDialogKeys)
        EXPECT_EQ(stored(key), kAbsent) << key;
    // An unmoved window writes back the stored twips, not their pixel rounding. The first start's
    // width of 5000 twips is narrower than the window allows: it writes the width it had.
    EXPECT_EQ(stored("Main_Left"), "100");
    EXPECT_EQ(stored("Main_Height"), "5000");
    EXPECT_EQ(stored("Main_Width"),
              QString::number(pixelsToTwips(window->minimumWidth(), window.get())));
    EXPECT_EQ(stored("Main_WindowState"), "0");
}

TEST_F(Startup, ASaveThatFailsAtCloseIsToldWithThePath) {
    start();
    // A folder where the file should be: no one can replace it with the file.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    window->close();
    EXPECT_EQ(prompter.informations, QStringList{u"設定を保存できませんでした\n"_qs + iniPath()});
}

TEST_F(Startup, TheExitCommandClosesAndSavesLikeTheCloseBox) {
    QDir(workDir()).mkpath("last");
    start();
    window->pnlLeft->dlbDirIn->setPath(workDir() + "/last");
    window->mnuExit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored("OldDir_In"), workDir() + "/last");
    EXPECT_EQ(stored("Font_Name"), "ＭＳ 明朝");
}

// Unloading a dialog writes its position; one that was never loaded writes nothing.
TEST_F(Startup, ExitUnloadsTheLoadedDialogsWhichWriteTheirPositions) {
    start();
    window->aboutDialog = std::make_unique<frmAbout>(settings, *store, window.get());
    window->aboutDialog->showModeless();
    window->mnuExit->trigger();
    EXPECT_FALSE(window->aboutDialog);
    EXPECT_NE(stored("About_Left"), kAbsent);
    EXPECT_EQ(stored("Option_Left"), kAbsent);
    EXPECT_EQ(stored("Default_Left"), kAbsent);
}

TEST_F(Startup, AWindowClosedMinimisedReopensMinimisedWithItsStoredSize) {
    store->write("Main_Width", "7500");
    store->write("Main_Height", "6000");
    ASSERT_TRUE(store->commit());
    start();
    EXPECT_EQ(window->width(), 500);
    EXPECT_EQ(window->height(), 400);
    window->setWindowState(Qt::WindowMinimized);
    window->close();
    EXPECT_EQ(stored("Main_WindowState"), "1");
    EXPECT_EQ(stored("Main_Width"), "7500");
    start();
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
}

// A window closed maximised reopens maximised, and un-maximised it is the window it was before
// it was maximised, not one the size of the screen.
TEST_F(Startup, AMaximisedWindowKeepsItsNormalPlacement) {
    store->write("Main_Left", "1500");
    store->write("Main_Top", "1500");
    store->write("Main_Width", "7500");
    store->write("Main_Height", "6000");
    store->write("Main_WindowState", "2");
    ASSERT_TRUE(store->commit());
    start();
    ASSERT_TRUE(window->windowState() & Qt::WindowMaximized);
    QCoreApplication::processEvents();
    EXPECT_GT(window->width(), 500);
    window->close();
    EXPECT_EQ(stored("Main_WindowState"), "2");
    EXPECT_EQ(stored("Main_Width"), "7500");
    EXPECT_EQ(stored("Main_Height"), "6000");
    EXPECT_EQ(stored("Main_Left"), "1500");
    EXPECT_EQ(stored("Main_Top"), "1500");
    start();
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(500, 400));
}

TEST_F(Startup, AMovedWindowWritesItsNewPlacement) {
    start();
    window->resize(600, 450);
    window->close();
    EXPECT_EQ(stored("Main_Width"), "9000");
    EXPECT_EQ(stored("Main_Height"), "6750");
}

// A placement through a close and a start: the keys a close writes, where the next start puts the
// window's frame, and that a second close and start leaves it there. The offscreen screen is at
// least 800 x 600 pixels and draws a frame 2 pixels wide around each window; 15 twips a pixel.
struct PlacementRow {
    const char* name;
    std::optional<QPoint> storedTwips; // none: the first start
    // Where the frame stands after the start, in pixels; x or y -1: at the screen's right or
    // bottom edge.
    QPoint restored;
};

class Placement : public Startup, public testing::WithParamInterface<PlacementRow> {};

TEST_P(Placement, AStartPutsTheWindowWhereTheLastCloseLeftIt) {
    const PlacementRow& row = GetParam();
    if (row.storedTwips) {
        store->write("Main_Left", QString::number(row.storedTwips->x()));
        store->write("Main_Top", QString::number(row.storedTwips->y()));
        ASSERT_TRUE(store->commit());
    }
    start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // At the right or bottom edge, the whole frame inside the screen.
    const QSize frame = window->frameGeometry().size();
    ASSERT_GT(frame.height(), window->height());
    const QPoint expected(
        row.restored.x() < 0 ? screen.right() + 1 - frame.width() : row.restored.x(),
        row.restored.y() < 0 ? screen.bottom() + 1 - frame.height() : row.restored.y());
    EXPECT_EQ(window->frameGeometry().topLeft(), expected);
    window->close();
    // What was put back is what is stored: the stored twips where they still make the pixels.
    const auto twips = [&](int pixels, int stored) {
        return QString::number(keptTwips(pixels, stored, window.get()));
    };
    const QPoint given = row.storedTwips.value_or(QPoint(100, 100));
    EXPECT_EQ(stored("Main_Left"), twips(expected.x(), given.x()));
    EXPECT_EQ(stored("Main_Top"), twips(expected.y(), given.y()));
    const QString left = stored("Main_Left"), top = stored("Main_Top");
    start();
    EXPECT_EQ(window->frameGeometry().topLeft(), expected);
    window->close();
    EXPECT_EQ(stored("Main_Left"), left);
    EXPECT_EQ(stored("Main_Top"), top);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Placement,
    testing::Values(PlacementRow{"FirstStart", std::nullopt, {6, 6}},
                    PlacementRow{"StoredInside", QPoint(1500, 3000), {100, 200}},
                    // The title bar starts on the screen: the window stays where it was put.
                    PlacementRow{
                        "StoredPartlyOffTheRightAndBottom", QPoint(10500, 8250), {700, 550}},
                    // The title bar above the screen's top edge and left of its left edge.
                    PlacementRow{"StoredPartlyOffTheTopAndLeft", QPoint(-1500, -300), {0, 0}},
                    // A second monitor to the right, since removed.
                    PlacementRow{"StoredOnAScreenNoLongerPresent", QPoint(30000, 1500), {-1, 100}},
                    PlacementRow{"StoredFarBelow", QPoint(1500, 90000), {100, -1}}),
    [](const testing::TestParamInfo<PlacementRow>& info) { return info.param.name; });

} // namespace
