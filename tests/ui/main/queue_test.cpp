// The queue beyond the execution list's 1000 entries: what a drop or tree add cannot put into the
// full list waits, the list's footer says how many, and a run goes on through the queue to its
// end. A file is never queued twice, nor a folder's file checked earlier in this sitting.
#include "main_fixture.h"

#include "tests/check/scripted/scripted_archiver.h"
#include "ui/main/run_summary.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/fitted_label.h"
#include "ui/widgets/picture_button.h"
#include "util/path.h"
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace {

const QString kLimit = QStringLiteral("検査で実行できるファイル数は最大１０００までです。");

class Queue : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        lzh.reset();
        store->write(QStringLiteral("Jobs"), QStringLiteral("4"));
        ASSERT_TRUE(store->commit());
        // Every "NNNN ok.lzh" passes: the command line ends with " ok.lzh" whatever the folder.
        lzh.setAnswer(QStringLiteral("ok.lzh"), {0, 1, 0});
        start({}, scriptedDir());
    }
    void TearDown() override {
        lzh.holdCommands(false);
        MainFixture::TearDown();
        lzh.reset();
    }
    // `count` archives in the work folder's `folder`, in name order; `failing` of them (the
    // first ones) are named so that their check fails.
    QStringList makeArchives(const QString& folder, int count, int failing = 0) {
        QDir(workDir()).mkpath(folder);
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << makeFile(QStringLiteral("%1/%2 %3.lzh")
                                  .arg(folder)
                                  .arg(i, 4, 10, QChar(u'0'))
                                  .arg(i < failing ? u"bad" : u"ok"));
        return files;
    }
    void dropFolder(const QString& folder) {
        window->pnlLeft->addPaths({workDir() + u'/' + folder});
    }
    QString footer() const { return window->pnlLeft->ltbKaitouIn->footer().text(); }
    bool runTo(int depth) {
        window->btnUnall[depth]->click();
        return waitFor([&] { return !window->runInProgress(); });
    }

    ScriptedArchiver lzh{LZH};
};

// A drop over the limit: the list takes 1000, the rest waits, in order, and the footer says how
// many; the message comes once. Dropping the same folder again queues nothing twice.
TEST_F(Queue, ADropOverTheLimitWaitsInTheQueue) {
    const QStringList files = makeArchives("big", 1200);
    dropFolder("big");
    EXPECT_EQ(entries(), files.mid(0, 1000));
    EXPECT_EQ(window->pnlLeft->queue(), files.mid(1000));
    EXPECT_EQ(prompter.informations, QStringList{kLimit});
    EXPECT_TRUE(window->pnlLeft->ltbKaitouIn->footer().isVisible());
    EXPECT_TRUE(footer().contains(u"待機 200"_qs)) << footer().toStdString();

    dropFolder("big");
    EXPECT_EQ(entries().size(), 1000);
    EXPECT_EQ(window->pnlLeft->queue().size(), 200);
    EXPECT_EQ(prompter.informations.size(), 1) << "nothing new was queued";

    // 全て削除 empties the queue with the list.
    window->pnlLeft->btnAllDel->click();
    EXPECT_TRUE(window->pnlLeft->queue().isEmpty());
    EXPECT_FALSE(window->pnlLeft->ltbKaitouIn->footer().isVisible());
}

// One drop of 2 500 archives, one run: it goes on through the queue to the end. The failed ones
// stay, the log is one run's (one completion line), the progress bar counted all 2 500.
TEST_F(Queue, ARunGoesOnThroughTheQueueToTheEnd) {
    const QStringList files = makeArchives("big", 2500, 3);
    dropFolder("big");
    ASSERT_EQ(window->pnlLeft->queue().size(), 1500);
    window->btnUnall[1]->click();
    EXPECT_EQ(window->prgRun->maximum(), 2500);
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    EXPECT_EQ(entries(), files.mid(0, 3));
    EXPECT_TRUE(window->pnlLeft->queue().isEmpty());
    EXPECT_FALSE(window->pnlLeft->ltbKaitouIn->footer().isVisible());
    QStringList lines;
    for (int i = 0; i < window->logModel().count(); ++i)
        lines << window->logModel().line(i);
    EXPECT_EQ(lines.count(u"全て終了しました"_qs), 1);
    EXPECT_EQ(lines.back(), u"全て終了しました"_qs);
    EXPECT_EQ(lines.front(), "[ " + Path_Short(files[0]) + " ]");
    EXPECT_EQ(window->lblSummary->toolTip(), "正常 2497 ／ 異常 3 ／ 移動 0 ／ スキップ 0");
    EXPECT_EQ(window->runReport().checkedPaths().size(), 2500);
}

// A stop with a queue: the run ends after the archives being checked; what it did not get to
// stays in the list, the room the passed ones left is filled from the queue, and the rest waits.
TEST_F(Queue, AStopLeavesTheQueueWaiting) {
    const QStringList files = makeArchives("big", 1200);
    dropFolder("big");
    lzh.holdCommands(true);
    window->btnUnall[1]->click();
    ASSERT_TRUE(waitFor([&] { return lzh.heldCommands() == 4; }));
    window->btnCancel->click();
    lzh.holdCommands(false);
    ASSERT_TRUE(waitFor([&] { return !window->runInProgress(); }));
    // The four being checked passed and left; four of the queue took their places.
    EXPECT_EQ(entries(), files.mid(4, 1000));
    EXPECT_EQ(window->pnlLeft->queue(), files.mid(1004));
    EXPECT_TRUE(footer().contains(u"待機 196"_qs)) << footer().toStdString();
    EXPECT_EQ(window->logModel().line(window->logModel().count() - 1), u"中断しました"_qs);
}

// The same tree dropped again after a run adds only what it has not checked in this sitting; a
// single file dropped again is added, to be checked once more.
TEST_F(Queue, ARedropOfTheSameTreeAddsOnlyWhatIsNew) {
    const QStringList files = makeArchives("tree", 5, 1);
    dropFolder("tree");
    ASSERT_TRUE(runTo(1));
    ASSERT_EQ(entries(), files.mid(0, 1));
    const QString added = makeFile("tree/0100 ok.lzh");
    dropFolder("tree");
    EXPECT_EQ(entries(), (QStringList{files[0], added}));
    window->pnlLeft->addPaths({files[3]});
    EXPECT_EQ(entries(), (QStringList{files[0], added, files[3]}));
}

} // namespace
