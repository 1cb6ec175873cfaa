/*
 * Triggers the menu commands of the main window (saving and copying the log, options, nested
 * depth, font and help) and checks what they leave in files, on the clipboard, in the settings and
 * on screen. No real file, question or font dialog opens: a test queues the answers in the
 * prompter before it triggers the command, and reads the recorded questions and messages
 * afterwards. Settings that must outlast the window are read back from the ini file after it is
 * closed. The help window is reached through a global function, so the Help fixture closes it
 * after each test.
 */
#include "main_fixture.h"

#include "tests/check/scripted/scripted_archiver.h"
#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_default.h"
#include "ui/dialogs/frm_option.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/help_viewer.h"
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

namespace {

const QString kOverwrite = QStringLiteral("ファイルが存在しています。上書きしてよろしいですか。");
const QString kNotSaved = QStringLiteral("セーブできませんでした");
const QString kFontLater = QStringLiteral("メインフォームのフォントは次回より変更します。");

class Commands : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        start();
    }
    // The same three lines as threeLines below; a change to one needs the same change to the
    // other.
    void addLines() {
        for (const char* line : {"[ /a/b.lzh ]", "　ＬＺＨ検査中です", "全て終了しました"})
            window->AddExec(QString::fromUtf8(line));
    }
    // The marker for a file that cannot be opened keeps a missing file apart from an empty one.
    QByteArray contents(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // Queues one path for one save. Assigning replaces what was left in the queue, so a test can
    // call this repeatedly.
    void saveAs(const QString& path) {
        prompter.saveAnswers = {path};
        window->mnuLogSave->trigger();
    }
    // The exact bytes expected in the file: UTF-8 without a mark at the start, and CR LF after
    // each line, the last one included.
    const QByteArray threeLines = "[ /a/b.lzh ]\r\n"
                                  "\u3000\uff2c\uff3a\uff28\u691c\u67fb\u4e2d\u3067\u3059\r\n"
                                  "\u5168\u3066\u7d42\u4e86\u3057\u307e\u3057\u305f\r\n";
};

TEST_F(Commands, SavingAnEmptyLogWritesNothingAndSaysNothing) {
    const QString path = workDir() + "/empty.LOG";
    saveAs(path);
    // The dialog does come up for an empty log; it is the writing after it that is left out.
    EXPECT_EQ(prompter.saveDialogs, 1);
    EXPECT_EQ(prompter.lastSaveSuffix, "LOG");
    EXPECT_EQ(prompter.lastSaveFilter, QStringLiteral("LogFile(*.LOG);;全てのファイル(*.*)"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(prompter.informations.isEmpty());
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(Commands, ASavedLogIsItsLinesEachEndedByCrLfInUtf8) {
    addLines();
    const QString path = workDir() + "/run.LOG";
    saveAs(path);
    EXPECT_EQ(contents(path), threeLines);
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(Commands, AnExistingFileIsOverwrittenOnlyAfterYes) {
    addLines();
    const QString path = makeFile("old.LOG", "old contents");
    // The answer No comes first, while the old contents are still there to be compared. The same
    // path is then saved again with Yes.
    prompter.questionAnswers = {false};
    saveAs(path);
    EXPECT_EQ(prompter.questions, QStringList{kOverwrite});
    EXPECT_EQ(contents(path), "old contents");
    prompter.questionAnswers = {true};
    saveAs(path);
    EXPECT_EQ(contents(path), threeLines);
    EXPECT_TRUE(prompter.informations.isEmpty());
}

TEST_F(Commands, AFileThatCannotBeWrittenSaysSoAndKeepsTheLog) {
    addLines();
    saveAs(workDir() + "/no/such/folder/run.LOG");
    EXPECT_EQ(prompter.informations, QStringList{kNotSaved});
    // A folder in the file's place: the overwrite question, then the failure.
    QDir(workDir()).mkpath("taken.LOG");
    prompter.questionAnswers = {true};
    saveAs(workDir() + "/taken.LOG");
    EXPECT_EQ(prompter.informations, (QStringList{kNotSaved, kNotSaved}));
    // After two failures the three lines are still in the log, so it can be saved somewhere else.
    EXPECT_EQ(window->logModel().count(), 3);
}

TEST_F(Commands, ACancelledSaveDialogDoesNothing) {
    addLines();
    // nullopt stands for a dialog closed without a choice, as opposed to a path.
    prompter.saveAnswers = {std::nullopt};
    window->mnuLogSave->trigger();
    EXPECT_TRUE(prompter.informations.isEmpty());
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(Commands, CopyPutsTheLinesOnTheClipboardAndAnEmptyLogEmptiesIt) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Put there first so that an empty clipboard afterwards proves the copy replaced it, instead
    // of leaving it alone.
    clipboard->setText("held before");
    window->mnuLogCopy->trigger();
    EXPECT_EQ(clipboard->text(), QString());
    addLines();
    window->mnuLogCopy->trigger();
    // The clipboard gets the same text as a saved file, CR LF line ends included.
    EXPECT_EQ(clipboard->text(), QString::fromUtf8(threeLines));
}

// A change confirmed in the options dialog rebuilds the pattern and empties the lists.
TEST_F(Commands, AConfirmedOptionChangeRebuildsThePatternAndClearsTheLists) {
    // Starts the window again, this time with the scripted libraries, so that ZIP is missing from
    // the pattern only because it is switched off. Everything taken from the window has to be
    // fetched after this.
    start({}, scriptedDir());
    ASSERT_EQ(window->pnlLeft->flbFileIn->pattern(), "*.LZH;*.ARJ;*.CAB");
    window->pnlLeft->Command_Add({"/p/a.lzh"});
    addLines();
    frmOption& options = window->loadOption();
    // Returns at once, unlike a modal run, so the test can click the dialog's controls itself.
    options.showModeless();
    options.ckbZIP->click();
    options.btnOk->click();
    EXPECT_TRUE(settings[ZIP].enabled);
    EXPECT_EQ(window->pnlLeft->flbFileIn->pattern(), "*.LZH;*.ZIP;*.ARJ;*.CAB");
    EXPECT_EQ(window->pnlLeft->ltbKaitouIn->count(), 0);
    EXPECT_EQ(window->logModel().count(), 0);
    EXPECT_EQ(&window->loadOption(), &options); // loaded once, hidden by its button
    EXPECT_FALSE(options.isVisible());
}

// The Log menu's Nested item is the settings' Nested_Depth: unchecked at 0, checked at any depth,
// which it keeps when switched off and on again, and it is stored at close.
TEST_F(Commands, TheNestedItemSwitchesNestedDepthAndIsStored) {
    EXPECT_FALSE(window->mnuLogNested->isChecked());
    window->mnuLogNested->trigger();
    // With no depth to go back to, switching on from 0 gives 3.
    EXPECT_EQ(settings.nested.depth, 3);
    window->mnuLogNested->trigger();
    EXPECT_EQ(settings.nested.depth, 0);
    {
        // The inner block ends the life of the file object, which closes it and writes its buffer
        // out before start() reads the settings.
        QFile ini(iniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Tessarine Win16]\nNested_Depth=5\n");
    }
    start();
    EXPECT_TRUE(window->mnuLogNested->isChecked());
    // Off and on again. The result has to be the 5 from the file, not the 3 used when no depth was
    // known.
    window->mnuLogNested->trigger();
    window->mnuLogNested->trigger();
    EXPECT_EQ(settings.nested.depth, 5);
    window->close();
    EXPECT_EQ(SettingsStore(iniPath()).read(u"Nested_Depth"_qs, QString()), u"5"_qs);
}

class FontCommand : public Commands {
  protected:
    // Builds the font the settings describe, so that a test can answer the dialog with the very
    // font already in use.
    QFont stored() const {
        QFont font(settings.Font_Name);
        font.setPointSize(settings.Font_Size);
        font.setBold(settings.Font_Bold);
        font.setItalic(settings.Font_Italic);
        return font;
    }
    // Puts the dialog in place without showing it. Whether the pointer is still set afterwards
    // tells whether the font command unloaded it.
    void loadAbout() {
        window->aboutDialog = std::make_unique<frmAbout>(settings, *store, window.get());
    }
};

TEST_F(FontCommand, TheDialogIsPresetWithTheSettingsAndOffersEightToTen) {
    window->mnuFont->trigger();
    EXPECT_EQ(prompter.lastFontPreset.family(), "ＭＳ 明朝");
    EXPECT_EQ(prompter.lastFontPreset.pointSize(), 10);
    EXPECT_EQ(prompter.lastFontMin, 8);
    EXPECT_EQ(prompter.lastFontMax, 10);
}

TEST_F(FontCommand, TheSameFontOrACancelChangesNothing) {
    loadAbout();
    const Settings before = settings;
    // One answer for each of the two triggers: the unchanged font, then a cancel.
    prompter.fontAnswers = {stored(), std::nullopt};
    window->mnuFont->trigger();
    window->mnuFont->trigger();
    EXPECT_TRUE(prompter.informations.isEmpty());
    EXPECT_TRUE(window->aboutDialog);
    EXPECT_EQ(settings, before);
}

TEST_F(FontCommand, ANewFontIsStoredUnloadsTheDialogsAndIsForTheNextStart) {
    loadAbout();
    // Kept for the comparison after the command: the running window must go on with its old font.
    const QFont mainFont = window->font();
    QFont chosen("IPAGothic");
    chosen.setPointSize(9);
    chosen.setBold(true);
    prompter.fontAnswers = {chosen};
    window->mnuFont->trigger();
    EXPECT_EQ(prompter.informations, QStringList{kFontLater});
    EXPECT_FALSE(window->aboutDialog);
    EXPECT_EQ(settings.Font_Name, "IPAGothic");
    EXPECT_EQ(settings.Font_Size, 9);
    EXPECT_TRUE(settings.Font_Bold);
    EXPECT_FALSE(settings.Font_Italic);
    EXPECT_EQ(window->font(), mainFont);
    window->close();
    EXPECT_EQ(SettingsStore(iniPath()).read("Font_Name", ""), "IPAGothic");
}

class Help : public Commands {
  protected:
    void TearDown() override {
        // Closes the help window a test left open, so that the next test does not find it through
        // currentHelpWindow().
        WinHelp(nullptr, HELP_QUIT, 0);
        Commands::TearDown();
    }
    // The topic is the fragment of the page's address. The contents page has none and gives an
    // empty string, so a missing or hidden window needs a text of its own to be told apart from
    // it.
    QString topicShown() const {
        HelpWindow* help = currentHelpWindow();
        if (!help || !help->isVisible()) return "<no help window>";
        return help->browser()->source().fragment();
    }
};

TEST_F(Help, TheHelpCommandOpensTheContents) {
    window->mnuHelp->trigger();
    EXPECT_EQ(topicShown(), QString());
    EXPECT_TRUE(currentHelpWindow()->browser()->source().isValid()); // the file was found
}

TEST_F(Help, F1OpensTheTopicOfTheHighlightedMenuItemOrOfTheWindow) {
    // F1 is a shortcut of the window, seen while it is the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // No menu item is highlighted yet, so the window's own topic is expected.
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(topicShown(), "5000");
    window->menuBar()->setActiveAction(window->mnuFont);
    QTest::keyClick(window->menuBar(), Qt::Key_F1);
    EXPECT_EQ(topicShown(), "7000");
    window->menuBar()->setActiveAction(window->mnuAbout);
    QTest::keyClick(window->menuBar(), Qt::Key_F1);
    EXPECT_EQ(topicShown(), "12000");
}

// The items of the open (&L)og menu have no topic of their own: F1 there opens the menu's.
TEST_F(Help, F1InTheOpenLogMenuOpensItsTopic) {
    // popup() returns at once, whereas exec() would wait until the menu is closed.
    window->mnuLog->popup(window->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->mnuLog));
    window->mnuLog->setActiveAction(window->mnuLogSave);
    QTest::keyClick(window->mnuLog, Qt::Key_F1);
    EXPECT_EQ(topicShown(), "8000");
    window->mnuLog->hide();
}

} // namespace

namespace {

// F1 in a dialog opens its topic in a help window the dialog does not block: it can be scrolled
// and its links followed while the dialog is still up. Closing the main window closes it.
TEST_F(Help, TheHelpWindowOfADialogTakesInputWhileTheDialogIsUp) {
    frmDefault& dialog = window->loadDefault();
    dialog.showModeless(); // window-modal, as showModal shows it, but returns
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_EQ(topicShown(), "9000");
    HelpWindow* help = currentHelpWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    QScrollBar* scroll = help->browser()->verticalScrollBar();
    help->browser()->setFocus();
    // Through the window system, where a blocking modal dialog would swallow the input.
    const int before = scroll->value();
    QTest::keyClick(help->windowHandle(), Qt::Key_PageUp);
    EXPECT_LT(scroll->value(), before);
    // Takes the first push button found in the help window, the one whose click is expected to
    // lead back to the contents.
    auto* contents = help->findChild<QPushButton*>();
    ASSERT_NE(contents, nullptr);
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                      contents->mapTo(help, contents->rect().center()));
    EXPECT_EQ(topicShown(), QString());
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();

    window->close();
    EXPECT_EQ(currentHelpWindow(), nullptr);
}

} // namespace
