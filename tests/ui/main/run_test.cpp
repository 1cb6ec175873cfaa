#include "main_fixture.h"

#include "check/reason_japanese.h"
#include "tests/check/report_reader.h"
#include "tests/check/scripted/scripted_archiver.h"
#include "tests/support/drawn_text.h"
#include "tests/support/file_names.h"
#include "ui/main/log_list.h"
#include "ui/main/run_summary.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/fitted_label.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/picture_button.h"
#include "util/file_system.h"
#include "util/path.h"
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <unistd.h>

namespace {

const QString kAllDone = QStringLiteral("全て終了しました");
const QString kAborted = QStringLiteral("中断しました");

class Run : public MainFixture {
  protected:
    QStringList logLines() const {
        QStringList lines;
        for (int i = 0; i < window->logModel().count(); ++i)
            lines << window->logModel().line(i);
        return lines;
    }
    QList<bool> selection() const {
        QList<bool> selected;
        for (int i = 0; i < window->pnlLeft->ltbKaitouIn->count(); ++i)
            selected << window->pnlLeft->ltbKaitouIn->item(i)->isSelected();
        return selected;
    }
    bool locked() const {
        return !window->pnlLeft->isEnabled() && !window->pnlRight->isEnabled() &&
               window->btnCancel->isEnabled() && !window->btnUnall[0]->isEnabled() &&
               !window->mnuExit->isEnabled() && !window->mnuFont->isEnabled() &&
               !window->mnuHelp->isEnabled() && !window->mnuAbout->isEnabled() &&
               !window->mnuOption->isEnabled() && !window->mnuDefault->isEnabled() &&
               !window->mnuLog->menuAction()->isEnabled() && window->prgRun->isVisible();
    }
    bool unlocked() const {
        return window->pnlLeft->isEnabled() && window->pnlRight->isEnabled() &&
               !window->btnCancel->isEnabled() && window->mnuExit->isEnabled() &&
               window->mnuLog->menuAction()->isEnabled() && !window->prgRun->isVisible();
    }
};

// The real libraries on real archives: passed entries leave, failed ones stay selected.
TEST_F(Run, RealArchivesPassedLeaveFailedStaySelected) {
    const QString fixtures = sourceDir() + "/tests/archivers";
    const QStringList passing = {"unlha/fixtures/lh5_l1.lzh", "unarj/fixtures/method1.arj"};
    const QStringList failing = {"unlha/fixtures/header_crc_l2.lzh",
                                 "unlha/fixtures/short_header_l0.lzh"};
    QStringList files;
    for (const QString& f : {passing[0], failing[0], passing[1], failing[1]}) {
        const QString target = workDir() + u'/' + QFileInfo(f).fileName();
        ASSERT_TRUE(QFile::copy(fixtures + u'/' + f, target)) << f.toStdString();
        files << target;
    }
    start(files, archiverDir());
    window->AddExec("a line of an older run");
    window->btnUnall[1]->click();
    EXPECT_TRUE(locked());
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(entries(), (QStringList{files[1], files[3]}));
    EXPECT_EQ(selection(), (QList<bool>{true, true}));
    const QStringList lines = logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "[ " + Path_Short(files[0]) + " ]");
    EXPECT_EQ(lines.back(), kAllDone);
    EXPECT_EQ(lines.count(kAllDone), 1);
    EXPECT_TRUE(unlocked());
    EXPECT_TRUE(window->btnUnall[0]->isEnabled()); // the failed entries are still there

    // Only the failed ones again: now every entry fails, none leaves.
    window->btnUnall[0]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(logLines().front(), "[ " + Path_Short(files[1]) + " ]");
}

// With the Log menu's Nested item checked, a ZIP whose inner LZH is damaged fails, and the detail
// names the path down to the damaged member.
TEST_F(Run, TheDetailOfAFailureInsideNamesThePathDownToIt) {
    const QString file = workDir() + "/disk.zip";
    ASSERT_TRUE(QFile::copy(sourceDir() + "/tests/check/fixtures/nested/damaged-lzh-in.zip", file));
    {
        QFile ini(iniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Tessarine Win16]\nZip=True\n");
    }
    start({file}, archiverDir());
    window->mnuLogNested->trigger();
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    ASSERT_EQ(logLines().size(), 4);
    EXPECT_EQ(logLines()[2],
              u"　"_qs + Path_Short(file) +
                  u" -> disk1/game.lzh -> MAIN.EXE　格納ファイルのチェックサムが合っていません"_qs);
    window->lstExec->setCurrentIndex(window->lstExec->model()->index(2, 0));
    EXPECT_TRUE(window->lblDetail->forms().value(1).startsWith(
        u"格納ファイル「disk1/game.lzh -> MAIN.EXE」: データのCRC-16が"_qs))
        << window->lblDetail->forms().value(1).toStdString();
}

// The detail beside the log's caption: selecting a line of the damaged archive, or its entry in
// the execution list, shows which member failed and why; a line of a sound archive or the
// completion line shows nothing. The log keeps the lines of a run without reports. The Log menu
// saves the run's results as TSV, with full paths, as tessarine-check --format tsv writes them.
TEST_F(Run, TheDetailShowsTheFailedMemberAndTheReportIsSaved) {
    const QString fixtures = sourceDir() + "/tests/archivers/unlha/fixtures/";
    const QStringList files = {workDir() + "/sound.lzh", workDir() + "/broken.lzh"};
    ASSERT_TRUE(QFile::copy(fixtures + "lh5_l1.lzh", files[0]));
    ASSERT_TRUE(QFile::copy(fixtures + "packed_one_more_l2.lzh", files[1]));
    start(files, archiverDir());
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    const QString failed = QStringLiteral("　格納ファイルのチェックサムが合っていません");
    ASSERT_EQ(logLines(),
              (QStringList{"[ " + Path_Short(files[0]) + " ]", u"　ＬＺＨ検査中です"_qs,
                           u"　この圧縮ファイルは正常です"_qs, "[ " + Path_Short(files[1]) + " ]",
                           u"　ＬＺＨ検査中です"_qs, failed, kAllDone}));
    const QString detail = QStringLiteral("格納ファイル「sample.bin」: ");

    QListView* log = window->lstExec;
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        log->setCurrentIndex(log->model()->index(row, 0));
        const QStringList forms = window->lblDetail->forms();
        if (row < 3 || row == 6) {
            EXPECT_TRUE(forms.isEmpty()) << forms.join(u'|').toStdString();
        } else {
            ASSERT_EQ(forms.size(), 2);
            EXPECT_TRUE(forms[0].startsWith(u"broken.lzh　"_qs + detail)) << forms[0].toStdString();
            // The reason in Japanese, made from the report's identifier; the report for scripts
            // keeps the identifier and the English.
            const ArchiveResult* broken = window->runReport().forPath(files[1]);
            ASSERT_NE(broken, nullptr);
            ASSERT_FALSE(broken->reasonId.isEmpty());
            EXPECT_EQ(forms[1],
                      detail + japaneseReasonText(broken->reasonId, broken->reasonParams));
            EXPECT_NE(forms[1], detail + broken->reason);
            EXPECT_TRUE(window->lblDetail->toolTip().contains(u"sample.bin"_qs));
        }
    }
    log->setCurrentIndex(log->model()->index(0, 0));
    ASSERT_EQ(entries(), QStringList{files[1]});
    window->pnlLeft->ltbKaitouIn->setCurrentRow(0);
    EXPECT_EQ(window->lblDetail->forms().value(1).left(detail.size()), detail);

    const QString saved = workDir() + "/run.TSV";
    prompter.saveAnswers = {saved};
    window->mnuLogReport->trigger();
    EXPECT_EQ(prompter.lastSaveSuffix, "TSV");
    const std::optional<QByteArray> tsv = readWholeFile(saved);
    ASSERT_TRUE(tsv);
    EXPECT_EQ(*tsv, window->runReport().text(ReportFormat::Tsv));
    const auto rows = report_reader::readReport(*tsv, ReportFormat::Tsv);
    ASSERT_TRUE(rows && rows->size() == 2) << tsv->toStdString();
    EXPECT_EQ((*rows)[0].path, files[0]);
    EXPECT_EQ((*rows)[0].verdict, ArchiveVerdict::Passed);
    EXPECT_EQ((*rows)[1].path, files[1]);
    EXPECT_EQ((*rows)[1].member, u"sample.bin"_qs);
    EXPECT_EQ((*rows)[1].result, failed.mid(1));

    // Emptied with the lists: nothing to show, nothing to save.
    window->Clear_Cbx();
    EXPECT_TRUE(window->lblDetail->forms().isEmpty());
    QFile::remove(saved);
    prompter.saveAnswers = {saved};
    window->mnuLogReport->trigger();
    EXPECT_FALSE(QFile::exists(saved));
}

// A name is shown, never obeyed: in the execution list and the log its newlines and escape
// sequences read \xNN, so no line of the log (nor of the saved log) is the name's own.
TEST_F(Run, ANameCannotStartALineOfItsOwn) {
    const std::optional<QByteArray> sound =
        readWholeFile(sourceDir() + "/tests/archivers/unlha/fixtures/lh5_l1.lzh");
    ASSERT_TRUE(sound);
    const QString forged = makeFile(u"x\n　この圧縮ファイルは正常です\n.lzh"_qs, *sound);
    const QString escapes = makeFile(u"\x1B[2J\x1B]0;t\x07.lzh"_qs, *sound);
    start({forged, escapes}, archiverDir());
    const QString shownForged = workDir() + u"/x\\x0A　この圧縮ファイルは正常です\\x0A.lzh"_qs;
    const QString shownEscapes = workDir() + u"/\\x1B[2J\\x1B]0;t\\x07.lzh"_qs;
    EXPECT_EQ(drawnText(*window->pnlLeft->ltbKaitouIn, 0), shownForged);
    EXPECT_EQ(drawnText(*window->pnlLeft->ltbKaitouIn, 1), shownEscapes);
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], "[ " + Path_Short(shownForged) + " ]");
    EXPECT_EQ(lines.count(QStringLiteral("　この圧縮ファイルは正常です")), 2);
    EXPECT_TRUE(lines.contains("[ " + Path_Short(shownEscapes) + " ]"));
    for (const QString& line : lines)
        for (const QChar c : line)
            EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                << line.toStdString();
    EXPECT_EQ(entries(), QStringList());
}

// Every name of the table, sound and damaged, through the whole window: listed by the file list,
// added, checked at depth 2 with the damaged ones moved to an output folder whose own name is
// Shift-JIS, the log saved under a Shift-JIS name, the folders stored at close. The bytes on disk
// stay as they were; what a person reads shows Shift-JIS decoded and other bytes as \xNN.
TEST_F(Run, EveryNameWhateverItsBytes) {
    const ByteNamedDir names;
    ASSERT_TRUE(names.isValid());
    const QString good = names.makeFolder("good"), bad = names.makeFolder("bad");
    const QString out = names.makeFolder(kShiftJisFolder);
    const QString fixtures = sourceDir() + "/tests/archivers/unlha/fixtures/";
    const std::optional<QByteArray> sound = readWholeFile(fixtures + "lh5_l1.lzh");
    const std::optional<QByteArray> damaged = readWholeFile(fixtures + "header_crc_l2.lzh");
    ASSERT_TRUE(sound && damaged);
    const std::vector<NamedBytes> rows = sortedFileNameTable();
    QStringList expected, drawn;
    for (const QString& folder : {good, bad}) {
        for (const NamedBytes& row : rows) {
            const QByteArray name = row.bytes + ".lzh";
            const QString path = folder + u'/' + decodeFileName(name);
            ASSERT_FALSE(names
                             .makeFile(encodeFileName(path).mid(names.bytes().size() + 1),
                                       folder == good ? *sound : *damaged)
                             .isEmpty());
            expected << path;
            drawn << displayName(folder) + u'/' + row.shown + u".lzh"_qs;
        }
    }
    store->write("Dir_Out", out);
    store->write("Dir_Out_Yuko", "True");
    store->write("Move 0", "True");
    ASSERT_TRUE(store->commit());
    start({}, archiverDir());

    for (const QString& folder : {good, bad}) {
        ASSERT_TRUE(window->pnlLeft->dlbDirIn->setPath(folder));
        ASSERT_EQ(window->pnlLeft->flbFileIn->count(), int(rows.size()));
        window->pnlLeft->btnAllAdd->click();
    }
    ASSERT_EQ(entries(), expected);
    for (int i = 0; i < window->pnlLeft->ltbKaitouIn->count(); ++i)
        EXPECT_EQ(drawnText(*window->pnlLeft->ltbKaitouIn, i), drawn[i]);

    window->btnUnall[2]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(entries(), QStringList()) << "sound ones passed, damaged ones were moved";
    QStringList headers;
    for (const QString& line : logLines())
        if (line.startsWith(u"[ ")) headers << line;
    QStringList expectedHeaders;
    for (const QString& path : drawn)
        expectedHeaders << "[ " + Path_Short(path) + " ]";
    EXPECT_EQ(headers, expectedHeaders);
    EXPECT_EQ(logLines().count(QStringLiteral("　異常ファイルを移動します")), int(rows.size()));
    EXPECT_EQ(logLines().count(QStringLiteral("　この圧縮ファイルは正常です")), int(rows.size()));
    for (const NamedBytes& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(readWholeFile(good + u'/' + decodeFileName(row.bytes + ".lzh")), sound);
        EXPECT_FALSE(names.exists("bad/" + row.bytes + ".lzh"));
        EXPECT_EQ(readWholeFile(out + u'/' + decodeFileName(row.bytes + ".lzh")), damaged);
    }

    // The saved log: a file of the exact name, its text valid UTF-8 as the log shows it.
    const QString logFile = out + u'/' + decodeFileName("\x83\x8D\x83\x4F.LOG");
    prompter.saveAnswers = {logFile};
    window->mnuLogSave->trigger();
    EXPECT_TRUE(prompter.informations.isEmpty());
    ASSERT_TRUE(names.exists(kShiftJisFolder + "/\x83\x8D\x83\x4F.LOG"));
    const QByteArray saved = readWholeFile(logFile).value_or(QByteArray());
    EXPECT_EQ(QString::fromUtf8(saved).toUtf8(), saved);
    EXPECT_TRUE(saved.contains(("[ " + Path_Short(drawn.back()) + " ]\r\n").toUtf8()));

    // Closing stores the open folder by its bytes.
    window->close();
    const SettingsStore reread(iniPath());
    EXPECT_EQ(encodeFileName(reread.read("OldDir_In", QString())), encodeFileName(bad));
    EXPECT_EQ(encodeFileName(reread.read("Dir_Out", QString())), encodeFileName(out));
}

// A name the file list shows but that cannot be opened (a link that loops) is added, checked and
// fails: it is never dropped without a word.
TEST_F(Run, AFileThatCannotBeOpenedIsAddedCheckedAndFails) {
    const QString loop = workDir() + u'/' + decodeFileName("loop\x80.lzh");
    ASSERT_EQ(::symlink("loop\x80.lzh", encodeFileName(loop).constData()), 0);
    start({}, archiverDir());
    browseWork();
    ASSERT_EQ(window->pnlLeft->flbFileIn->count(), 1);
    window->pnlLeft->btnAllAdd->click();
    ASSERT_EQ(entries(), QStringList{loop});
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(entries(), QStringList{loop});
    EXPECT_EQ(logLines(),
              (QStringList{"[ " + Path_Short(workDir() + "/loop\\x80.lzh") + " ]",
                           QStringLiteral("　ＬＺＨ検査中です"),
                           QStringLiteral("　ファイルを開く事が出来ません"), kAllDone}));
}

TEST_F(Run, ARunInWhichEveryArchivePassesEndsWithTheButtonsDisabled) {
    const QString target = workDir() + "/ok.lzh";
    ASSERT_TRUE(QFile::copy(sourceDir() + "/tests/archivers/unlha/fixtures/lh7_l2.lzh", target));
    start({target}, archiverDir());
    window->btnUnall[2]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(entries(), QStringList{});
    for (QPushButton* b : window->btnUnall)
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(window->btnCancel->isEnabled());
    window->lstExec->flush();
    EXPECT_EQ(window->lstExec->currentIndex().row(), window->logModel().count() - 1);
}

// The run starts with no file selected in the browser and ends with the browser re-read from the
// disk (archives may have been moved).
TEST_F(Run, TheFileListIsDeselectedAtTheStartAndReReadAtTheEnd) {
    const QString target = workDir() + "/ok.lzh";
    ASSERT_TRUE(QFile::copy(sourceDir() + "/tests/archivers/unlha/fixtures/lh7_l2.lzh", target));
    start({target}, archiverDir());
    browseWork();
    ASSERT_EQ(window->pnlLeft->flbFileIn->count(), 1);
    window->pnlLeft->flbFileIn->item(0)->setSelected(true);
    makeFile("new.lzh"); // not listed until the folder is read again
    window->btnUnall[0]->click();
    EXPECT_TRUE(window->pnlLeft->flbFileIn->selectedItems().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(window->pnlLeft->flbFileIn->count(), 2);
}

// An installation without a worker program that runs: a box names the file and no run starts,
// where each archive would otherwise fail as if its library had died.
TEST_F(Run, AMissingOrUnrunnableWorkerIsToldAndNoRunStarts) {
    const QString target = workDir() + "/ok.lzh";
    ASSERT_TRUE(QFile::copy(sourceDir() + "/tests/archivers/unlha/fixtures/lh7_l2.lzh", target));
    const QString worker = temp.filePath("tessarine-worker");
    const struct {
        const char* name;
        bool file; // a file that is no program this user may run
        QString text;
    } rows[] = {
        {"missing", false, QStringLiteral("検査用プログラムが見つかりませんでした\n") + worker},
        {"not executable", true,
         QStringLiteral("検査用プログラムを起動できませんでした\n") + worker},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(worker);
        if (row.file) {
            QFile file(worker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        prompter.informations.clear();
        start({target}, archiverDir());
        window->setWorkerPath(worker);
        window->btnUnall[1]->click();
        EXPECT_FALSE(window->runInProgress());
        EXPECT_EQ(prompter.informations, QStringList{row.text});
        EXPECT_TRUE(unlocked());
        EXPECT_TRUE(window->btnUnall[1]->isEnabled());
        EXPECT_EQ(entries(), QStringList{target});
        EXPECT_TRUE(logLines().isEmpty());
    }
}

class ScriptedRun : public Run {
  protected:
    // Two workers: the tests know which archives are in flight when they cancel.
    void SetUp() override {
        Run::SetUp();
        lzh.reset();
        store->write(QStringLiteral("Jobs"), QStringLiteral("2"));
        ASSERT_TRUE(store->commit());
    }
    void TearDown() override {
        lzh.holdCommands(false);
        Run::TearDown();
        lzh.reset();
    }
    // Entries 0..notTargets-1 are not check targets (no library call), then `archives` LZH
    // entries that pass.
    QStringList scriptedEntries(int notTargets, int archives) {
        QStringList list;
        for (int i = 0; i < notTargets; ++i)
            list << QStringLiteral("/scripted/%1.txt").arg(i);
        for (int i = 0; i < archives; ++i) {
            list << QStringLiteral("/scripted/%1.lzh").arg(i);
            lzh.setAnswer(list.back(), {0, 1, 0});
        }
        return list;
    }
    void startScripted(const QStringList& list) {
        start({}, scriptedDir());
        window->pnlLeft->Command_Add(list);
        window->Check_Enable();
    }
    ScriptedArchiver lzh{LZH};
};

// The library calls run in the workers: the window takes the click on btnCancel meanwhile; the
// entries being checked finish, the rest stay selected.
TEST_F(ScriptedRun, CancelDuringALibraryCallLetsThoseEntriesFinish) {
    // Entries after the ones checked, so the list can scroll them to the top whatever its height.
    const QStringList list = scriptedEntries(20, 13);
    startScripted(list);
    lzh.holdCommands(true);
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return lzh.heldCommands() == 2; }));
    // The first entry not finished becomes the execution list's first visible line, with the
    // next batch of the run's calls (within a frame); the progress bar counts the finished ones.
    EXPECT_TRUE(waitFor([&] { return window->prgRun->value() == 20; }));
    EXPECT_EQ(window->pnlLeft->ltbKaitouIn->indexAt(QPoint(2, 2)).row(), 20);
    EXPECT_EQ(window->prgRun->maximum(), list.size());
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(window->runInProgress());
    lzh.holdCommands(false);
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    // The two archives in the library finish; every other one stays, unchecked, also the ones
    // the workers held. The failed ones (no check target) stay selected, the unchecked ones not.
    QStringList begun;
    for (const QString& call : lzh.calls())
        if (call.startsWith(u"Command ")) begun << call.section(u' ', -1);
    ASSERT_EQ(begun.size(), 2);
    QStringList left = list;
    for (const QString& path : begun)
        left.removeOne(path);
    EXPECT_EQ(entries(), left);
    EXPECT_EQ(selection(), QList<bool>(20, true) + QList<bool>(left.size() - 20, false));
    EXPECT_EQ(logLines().back(), kAborted);
    EXPECT_EQ(logLines().count(QStringLiteral("　この圧縮ファイルは正常です")), 2);
    for (const QString& path : left.mid(20))
        EXPECT_FALSE(logLines().contains("[ " + path + " ]"));
    EXPECT_EQ(window->lblSummary->toolTip(),
              "正常 2 ／ 異常 20 ／ 移動 0 ／ スキップ 0 ／ 未検査 11");
    EXPECT_TRUE(unlocked());
    QCoreApplication::processEvents(); // the list's delayed layout
    EXPECT_EQ(window->pnlLeft->ltbKaitouIn->indexAt(QPoint(2, 2)).row(), 0);
}

// The run uses the libraries the window found at start-up: UNZIP.DLL copied into the folder
// afterwards leaves a ZIP what the file pattern and the about box say it is, no check target.
TEST_F(ScriptedRun, ALibraryCopiedInAfterStartUpIsNotUsed) {
    const QString libraries = temp.filePath("libs");
    ASSERT_TRUE(QDir().mkpath(libraries));
    ASSERT_TRUE(QFile::copy(scriptedDir() + "/UNLHA.DLL", libraries + "/UNLHA.DLL"));
    store->write("Zip", "True");
    ASSERT_TRUE(store->commit());
    ScriptedArchiver zip(ZIP);
    zip.reset();
    const QString archive = QStringLiteral("/scripted/a.zip");
    zip.setAnswer(archive, {0, 1, 0});
    start({}, libraries);
    ASSERT_TRUE(QFile::copy(scriptedDir() + "/UNZIP.DLL", libraries + "/UNZIP.DLL"));
    window->pnlLeft->Command_Add({archive});
    window->Check_Enable();
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(logLines(),
              (QStringList{"[ " + archive + " ]", QStringLiteral("　検査対象外です"), kAllDone}));
    EXPECT_FALSE(window->pnlLeft->flbFileIn->pattern().contains(u"ZIP"));
    EXPECT_TRUE(zip.calls().isEmpty());
    zip.reset();
}

// After a run the execution list shows its first entry, not the last one the run scrolled to.
TEST_F(ScriptedRun, AfterARunTheExecutionListShowsItsFirstEntry) {
    const QStringList list = scriptedEntries(40, 0); // none is a check target: all stay
    startScripted(list);
    window->btnUnall[0]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    ASSERT_EQ(entries(), list);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->pnlLeft->ltbKaitouIn->indexAt(QPoint(2, 2)).row(), 0);
}

TEST_F(ScriptedRun, TheBusyBoxIsShownOnTheWindowAndTheRunWaitsForIt) {
    const QStringList list = scriptedEntries(0, 2);
    startScripted(list);
    lzh.setBusy(1);
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(prompter.informations, QStringList(2, QStringLiteral("現在UNLHA.DLLは使用中です")));
    EXPECT_EQ(logLines().count(QStringLiteral("　既にDLLが動作中です")), 2);
    EXPECT_EQ(entries(), list);
}

// The first press of btnCancel says what the stop waits for; the second gives the archives being
// checked up at once (the library still holds them): every entry stays, unchecked.
TEST_F(ScriptedRun, TheStopSaysWhatItWaitsForAndASecondPressGivesUpAtOnce) {
    const QStringList list = scriptedEntries(0, 6);
    startScripted(list);
    lzh.holdCommands(true);
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return lzh.heldCommands() == 2; }));
    EXPECT_EQ(window->btnCancel->text(), "検査中断");
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return window->btnCancel->text() == "中断中 (2)"; }));
    EXPECT_TRUE(window->btnCancel->isEnabled());
    EXPECT_TRUE(window->btnCancel->toolTip().contains(u"もう一度押すと待たずに中断します"_qs));
    EXPECT_TRUE(window->runInProgress());

    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    EXPECT_EQ(window->btnCancel->text(), "中断中");
    EXPECT_FALSE(window->btnCancel->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(lzh.heldCommands(), 2) << "given up, not finished";
    lzh.holdCommands(false);
    EXPECT_EQ(entries(), list);
    EXPECT_EQ(selection(), QList<bool>(6, false));
    EXPECT_EQ(logLines().back(), kAborted);
    EXPECT_EQ(window->lblSummary->toolTip(),
              "正常 0 ／ 異常 0 ／ 移動 0 ／ スキップ 0 ／ 未検査 6");
    EXPECT_EQ(window->btnCancel->text(), "検査中断");
    EXPECT_TRUE(unlocked());
}

// Closing during a run stops it and asks whether to wait for the archives being checked. Waiting,
// the window stays, showing the stop, until they are done; not waiting gives them up. Either way
// it then closes and saves as usual.
TEST_F(ScriptedRun, ClosingDuringARunSaysWhatItWaitsFor) {
    const struct {
        const char* name;
        bool pressedFirst; // btnCancel was pressed before the close
        bool now;          // the answer: not to wait
    } rows[] = {
        {"waiting", false, false},
        {"after a first press, waiting", true, false},
        {"not waiting", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString unsaved = QStringLiteral("/not saved yet");
        store->write(QStringLiteral("OldDir_In"), unsaved);
        ASSERT_TRUE(store->commit());
        const QStringList list = scriptedEntries(0, 6);
        startScripted(list);
        lzh.holdCommands(true);
        window->btnUnall[1]->click();
        ASSERT_TRUE(waitFor([&] { return lzh.heldCommands() == 2; }));
        if (row.pressedFirst) {
            window->btnCancel->click();
            ASSERT_TRUE(waitFor([&] { return window->btnCancel->text() == "中断中 (2)"; }));
        }
        prompter.questions.clear();
        prompter.questionAnswers = {row.now};
        EXPECT_FALSE(window->close());
        ASSERT_EQ(prompter.questions.size(), 1);
        EXPECT_TRUE(prompter.questions[0].startsWith(u"検査を中断して終了します。\n"_qs));
        if (row.pressedFirst) {
            EXPECT_TRUE(prompter.questions[0].contains(
                u"検査中の 2 個の圧縮ファイルが終わるのを待っています。"_qs));
        }
        if (row.now) {
            EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
            EXPECT_EQ(lzh.heldCommands(), 2) << "given up, not finished";
            EXPECT_EQ(entries(), list);
        } else {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(waitFor([&] { return window->btnCancel->text() == "中断中 (2)"; }));
            // Another close request meanwhile asks again; answered No, the window still waits.
            EXPECT_FALSE(window->close());
            EXPECT_EQ(prompter.questions.size(), 2);
            EXPECT_TRUE(window->isVisible());
            lzh.holdCommands(false);
            EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
            EXPECT_EQ(entries(), list.mid(2))
                << "two being checked; the ones the workers held stay";
        }
        lzh.holdCommands(false);
        EXPECT_FALSE(window->runInProgress());
        EXPECT_EQ(logLines().back(), kAborted);
        EXPECT_EQ(SettingsStore(iniPath()).read("OldDir_In", unsaved), QDir::currentPath());
    }
}

// A click on btnCancel right after the click on a check button, maybe before the worker has
// begun, still aborts the run: before its first archive, or after it when the worker was quicker.
TEST_F(ScriptedRun, CancelAtOnceAfterTheStartAborts) {
    const QStringList list = scriptedEntries(0, 3);
    startScripted({});
    for (int round = 0; round < 20; ++round) {
        window->pnlLeft->ltbKaitouIn->clear();
        window->pnlLeft->Command_Add(list);
        window->Check_Enable();
        lzh.holdCommands(true); // the run cannot end before the click
        window->btnUnall[1]->click();
        window->btnCancel->click();
        lzh.holdCommands(false);
        ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
        ASSERT_EQ(logLines().back(), kAborted) << "round " << round;
        // Those that were begun before the stop passed; every other one stays, unchecked.
        for (const QString& entry : entries())
            ASSERT_FALSE(logLines().contains("[ " + entry + " ]")) << "round " << round;
        ASSERT_EQ(entries().size() +
                      logLines().count(QStringLiteral("　この圧縮ファイルは正常です")),
                  list.size())
            << "round " << round;
    }
}

// A window destroyed during a run waits for it, and nothing touches it afterwards.
TEST_F(ScriptedRun, DestroyingTheWindowDuringARunWaitsForIt) {
    startScripted(scriptedEntries(0, 2));
    lzh.holdCommands(true);
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return lzh.heldCommands() == 2; }));
    QTimer::singleShot(30, [this] { lzh.holdCommands(false); });
    window.reset();
    EXPECT_EQ(lzh.heldCommands(), 0);
    QCoreApplication::processEvents();
}

} // namespace

namespace {

// After a run the status line under the panels shows its counts: 正常 passed whole, 異常 failed
// (moved or not), 移動 went to the output folder, スキップ passed with files the library
// skipped. A change of the list or the next run takes the summary away.
TEST_F(ScriptedRun, TheStatusLineSumsUpTheRunUntilTheListChanges) {
    QDir(workDir()).mkpath("out");
    store->write("Dir_Out", workDir() + "/out/");
    store->write("Dir_Out_Yuko", "True");
    store->write("Move 0", "False"); // 異常: stays
    store->write("Move 1", "True");  // 無効EXE: moved
    store->write("Move 2", "False");
    ASSERT_TRUE(store->commit());
    const QString sound = makeFile("sound.lzh"), broken = makeFile("broken.lzh"),
                  notOne = makeFile("notone.exe"), skipping = makeFile("skipping.lzh");
    lzh.setAnswer(sound, {0, 1, 0});
    lzh.setAnswer(broken, {0, 1, int16_t(0x8016)});
    lzh.setAnswer(skipping, {0, 1, 2});
    startScripted({sound, broken, notOne, skipping});
    EXPECT_FALSE(window->lblSummary->isVisible());
    window->btnUnall[2]->click();
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    ASSERT_EQ(entries(), QStringList{broken});
    ASSERT_TRUE(QFile::exists(workDir() + "/out/notone.exe"));

    EXPECT_TRUE(window->lblSummary->isVisible());
    EXPECT_FALSE(window->prgRun->isVisible());
    EXPECT_TRUE(window->statusBar()->isAncestorOf(window->lblSummary));
    EXPECT_GT(window->lblSummary->mapTo(window.get(), QPoint(0, 0)).y(),
              window->pnlLeft->mapTo(window.get(), QPoint(0, window->pnlLeft->height())).y());
    EXPECT_EQ(window->lblSummary->toolTip(), "正常 1 ／ 異常 2 ／ 移動 1 ／ スキップ 1");
    EXPECT_EQ(logLines().back(), kAllDone); // the log is as it always was

    // The next run: the progress bar, no summary, then the new one.
    lzh.holdCommands(true);
    window->btnUnall[1]->click();
    EXPECT_FALSE(window->lblSummary->isVisible());
    EXPECT_TRUE(window->prgRun->isVisible());
    lzh.holdCommands(false);
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(window->lblSummary->toolTip(), "正常 0 ／ 異常 1 ／ 移動 0 ／ スキップ 0");

    window->pnlLeft->btnAllDel->click();
    EXPECT_FALSE(window->lblSummary->isVisible());
}

// The forms the summary is shown in, longest first, for a top bar of any width.
TEST(RunSummary, FormsFromEveryCountToTheOneThatMattersMost) {
    RunCounts counts;
    counts.checked = 126;
    counts.passed = 121;
    counts.skipped = 1;
    counts.failed = 5;
    counts.moved = 2;
    EXPECT_EQ(summaryForms(counts),
              (QStringList{"正常 120 ／ 異常 5 ／ 移動 2 ／ スキップ 1", "異常 5"}));
    counts = RunCounts{};
    counts.checked = counts.passed = 3;
    EXPECT_EQ(summaryForms(counts),
              (QStringList{"正常 3 ／ 異常 0 ／ 移動 0 ／ スキップ 0", "正常 3"}));
    counts.skipped = 1;
    EXPECT_EQ(summaryForms(counts), (QStringList{"正常 2 ／ 異常 0 ／ 移動 0 ／ スキップ 1",
                                                 "正常 2 ／ スキップ 1", "正常 2"}));
    EXPECT_EQ(summaryForms(RunCounts{}),
              (QStringList{"正常 0 ／ 異常 0 ／ 移動 0 ／ スキップ 0", "正常 0"}));
    // After a stop: the entries left unchecked, in every form but the shortest.
    counts = RunCounts{};
    counts.checked = counts.failed = 2;
    counts.passed = counts.skipped = 0;
    counts.unchecked = 7;
    EXPECT_EQ(summaryForms(counts),
              (QStringList{"正常 0 ／ 異常 2 ／ 移動 0 ／ スキップ 0 ／ 未検査 7",
                           "異常 2 ／ 未検査 7", "異常 2"}));
}

} // namespace
