// The run driver over the scripted libraries, checked in worker processes: order of the host
// calls, verdicts, stops, the completion line, a run stopped while its last command is in
// progress, and libraries that crash, never return or allocate without bound.
#include "archivers/common/result_codes.h"
#include "check/check_run.h"
#include "check/log_model.h"
#include "check_fixture.h"
#include "util/file_name.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace lines;

const QString kAllDone = QStringLiteral("全て終了しました");
const QString kAborted = QStringLiteral("中断しました");

class CheckRunTest : public CheckFixture {
  protected:
    // Entry i is "/d/<i>.lzh"; its scripted command answers codes[i].
    QStringList entries(const std::vector<int16_t>& codes) {
        QStringList list;
        for (size_t i = 0; i < codes.size(); ++i) {
            list << QStringLiteral("/d/%1.lzh").arg(i);
            libs[LZH].setAnswer(list.back(), {0, 1, codes[i]});
        }
        return list;
    }
    static QStringList checkedEvents(const RecordingHost& h) {
        return h.events.filter(QRegularExpression(QStringLiteral("^checked ")));
    }
    static QStringList uncheckedEvents(const RecordingHost& h) {
        return h.events.filter(QRegularExpression(QStringLiteral("^unchecked ")));
    }
    // Workers over the libraries Dll_Check loaded (the scripted ones unless a test binds others).
    PoolOptions pool(int jobs) const {
        PoolOptions options;
        options.libraries = libraryFiles(archivers);
        options.jobs = jobs;
        return options;
    }
    PoolOptions serial() const { return pool(1); }
    // Empty files in `in` for a depth-2 run that moves to `out` what is "異常": a.lzh sound,
    // b.lzh with 2 files skipped, c.lzh with a member CRC error, d.txt no check target, then
    // `more` (no answers: sound); `taken` are names already in `out`.
    QStringList movingRun(const QTemporaryDir& in, const QTemporaryDir& out,
                          const QStringList& more = {}, const QStringList& taken = {}) {
        EXPECT_TRUE(in.isValid() && out.isValid());
        QStringList list;
        for (const QString& name : QStringList{"a.lzh", "b.lzh", "c.lzh", "d.txt"} + more)
            list << in.filePath(name);
        QStringList files = list;
        for (const QString& name : taken)
            files << out.filePath(name);
        for (const QString& path : files)
            EXPECT_TRUE(QFile(path).open(QIODevice::WriteOnly)) << path.toStdString();
        libs[LZH].setAnswer(list[0], {0, 1, 0});
        libs[LZH].setAnswer(list[1], {0, 1, 2});
        libs[LZH].setAnswer(list[2], {0, 1, arc::returned(arc::kMemberCrc)});
        settings.Dir_Out_Yuko = true;
        settings.Dir_Out = out.path() + u'/';
        settings.Move = {true, false, false};
        return list;
    }

    // Runs the list on a thread of its own, every command held in the library until `inFlight`
    // of them are; then stops the run and lets them finish.
    CheckRun::Result stoppedWhileInFlight(CheckRun& run, const QStringList& list, int16_t depth,
                                          int inFlight) {
        std::stop_source stop;
        libs[LZH].holdCommands(true);
        CheckRun::Result result;
        std::thread driver([&] { result = run.run(list, depth, stop.get_token()); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (libs[LZH].heldCommands() < inFlight && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(libs[LZH].heldCommands(), inFlight);
        stop.request_stop();
        libs[LZH].holdCommands(false);
        driver.join();
        return result;
    }
};

// A source of n entries "/d/<i>.lzh" that counts what it has handed out; `known(i)` may give an
// entry a result of an earlier run.
struct CountingSource : EntrySource {
    explicit CountingSource(int n) : count(n) {}
    std::optional<RunEntry> next() override {
        if (read == count) return std::nullopt;
        RunEntry entry{QStringLiteral("/d/%1.lzh").arg(read), known ? known(read) : std::nullopt};
        ++read;
        return entry;
    }
    int count;
    int read = 0;
    std::function<std::optional<ArchiveResult>(int)> known;
};

// A host that notes how many entries its source had handed out when each result came.
struct SourceWatchingHost : RecordingHost {
    void archiveReported(int i, const ArchiveResult& r) override {
        readAt.push_back(source->read);
        RecordingHost::archiveReported(i, r);
    }
    const CountingSource* source = nullptr;
    std::vector<int> readAt;
};

// Nothing is left running: every worker of the run has been reaped.
bool noWorkerLeft() {
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// A run over a source reads it as it goes: its first archive is handed out once a few entries are
// read, not the whole list, and the results come in the source's order. An entry with a known
// result is not checked: that result is reported in its place.
TEST_F(CheckRunTest, ASourceIsReadAsTheRunGoes) {
    CountingSource source(300);
    ArchiveResult earlier;
    earlier.path = u"/d/5.lzh"_qs;
    earlier.verdict = ArchiveVerdict::Passed;
    earlier.result = u"from an earlier run"_qs;
    earlier.known = true;
    source.known = [&](int i) { return i == 5 ? std::optional(earlier) : std::nullopt; };
    SourceWatchingHost watching;
    watching.source = &source;
    std::optional<int> readAtFirstHandOut;
    watching.onYield = [&](int) {
        if (!readAtFirstHandOut) readAtFirstHandOut = source.read;
    };
    const CheckRun::Result result = CheckRun(settings, watching, pool(2)).run(source, 1);
    ASSERT_EQ(watching.results.size(), size_t(300));
    // The first archive goes out when one entry a worker and one more are read.
    EXPECT_EQ(readAtFirstHandOut, 2 + 1);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(watching.results[size_t(i)].path, QStringLiteral("/d/%1.lzh").arg(i));
    EXPECT_TRUE(watching.results[5] == earlier);
    EXPECT_EQ(watching.lines.filter(u"/d/5.lzh"_qs), QStringList()) << "never checked";
    EXPECT_EQ(result.counts.known, 1);
    EXPECT_EQ(result.counts.checked, 299);
    EXPECT_TRUE(result.remaining.isEmpty()) << "a source's run keeps no list";
}

// Behind an archive that takes long the others go on, but no more than the bound are handed out
// ahead of it, whatever the source holds: what keeps a run's memory bounded.
TEST_F(CheckRunTest, ASlowArchiveHoldsTheRunToItsBound) {
    constexpr int kBound = 20;
    CountingSource source(100);
    libs[LZH].setFault(u"/d/0.lzh"_qs, ScriptedFault::Hang);
    PoolOptions options = pool(2);
    options.timeLimit = std::chrono::milliseconds(1500);
    SourceWatchingHost watching;
    watching.source = &source;
    CheckRun run(settings, watching, options);
    run.setMostAhead(kBound);
    run.run(source, 1);
    ASSERT_EQ(watching.results.size(), size_t(100));
    EXPECT_EQ(watching.results[0].code, kOverTimeLimit);
    // The bound, and the few read ahead of it to know whether more are coming.
    EXPECT_GE(watching.readAt[0], kBound) << "the others went on behind the slow one";
    for (size_t i = 0; i < watching.readAt.size(); ++i)
        EXPECT_LE(watching.readAt[i] - int(i), kBound + 3) << i;
}

TEST_F(CheckRunTest, AllPassEmptiesTheList) {
    const QStringList list = entries({0, 0, 3});
    CheckRun run(settings, host, serial());
    const CheckRun::Result result = run.run(list, 1);

    EXPECT_TRUE(noWorkerLeft());
    EXPECT_TRUE(result.remaining.isEmpty());
    EXPECT_FALSE(result.aborted);
    // A yield before each hand-out; when, depends on how the worker's answers come in batches.
    QStringList events = host.events;
    EXPECT_EQ(events.removeAll(QStringLiteral("yield")), 3);
    EXPECT_EQ(events, (QStringList{"clear", "select all", "scroll 0", "checked 0 0", "result 0",
                                   "scroll 1", "checked 1 0", "result 1", "scroll 2", "checked 2 0",
                                   "result 2", "remove passed", "next"}));
    EXPECT_EQ(host.lines.size(), 3 * 3 + 1);
    EXPECT_EQ(host.lines.first(), QStringLiteral("[ /d/0.lzh ]"));
    EXPECT_EQ(host.lines.last(), kAllDone);
}

TEST_F(CheckRunTest, FailedEntriesStayInOrder) {
    const QStringList list =
        entries({arc::returned(arc::kMemberCrc), 0, arc::returned(arc::kBrokenData)});
    CheckRun run(settings, host, serial());
    const CheckRun::Result result = run.run(list, 1);
    EXPECT_EQ(result.remaining, (QStringList{list[0], list[2]}));
    EXPECT_EQ(checkedEvents(host), (QStringList{"checked 0 1", "checked 1 0", "checked 2 1"}));
    EXPECT_EQ(host.lines.last(), kAllDone);
}

// A stop while the first archive given to each worker is in the library: the archives being
// checked finish and count, every other one is left unchecked, also the one each worker held.
TEST_F(CheckRunTest, AStopLeavesUncheckedAllButTheArchivesBeingChecked) {
    const int16_t bad = arc::returned(arc::kMemberCrc);
    const struct {
        const char* name;
        int jobs;
        std::vector<int16_t> codes;
        std::vector<int> notTargets; // no library call: they fail at once
        int inFlight;                // commands in the library when the stop comes
        int finished;                // then the first ones of the list are checked
    } rows[] = {
        {"serial, a failed one before", 1, {0, 0, 0, 0}, {0}, 1, 2},
        {"serial, the last one in flight", 1, {0, bad}, {0}, 1, 2},
        {"two workers, the last two in flight", 2, {0, bad}, {}, 2, 2},
        {"four workers, each holding one", 4, {bad, 0, bad, 0, 0, 0, 0, 0, 0, 0}, {}, 4, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList list = entries(row.codes);
        for (const int i : row.notTargets)
            list[i] = QStringLiteral("/d/%1.txt").arg(i);
        host = RecordingHost();
        libs[LZH].reset();
        for (int i = 0; i < list.size(); ++i)
            libs[LZH].setAnswer(list[i], {0, 1, row.codes[size_t(i)]});
        CheckRun run(settings, host, pool(row.jobs));
        const CheckRun::Result result = stoppedWhileInFlight(run, list, 1, row.inFlight);

        EXPECT_TRUE(noWorkerLeft());
        EXPECT_TRUE(result.aborted);
        QStringList checked, remaining, unchecked, log;
        for (int i = 0; i < row.finished; ++i) {
            const bool failed = list[i].endsWith(u".txt") || row.codes[size_t(i)] != 0;
            checked << QStringLiteral("checked %1 %2").arg(i).arg(failed ? 1 : 0);
            if (failed) remaining << list[i];
            // The log of a serial run, in list order.
            log << "[ " + list[i] + " ]";
            if (!list[i].endsWith(u".txt")) log << kLzhCheck;
            log << (list[i].endsWith(u".txt") ? kNotTarget
                    : failed ? QStringLiteral("　格納ファイルのチェックサムが合っていません")
                             : kPassed);
        }
        for (int i = row.finished; i < list.size(); ++i) {
            unchecked << QStringLiteral("unchecked %1").arg(i);
            remaining << list[i];
        }
        EXPECT_EQ(checkedEvents(host), checked);
        EXPECT_EQ(uncheckedEvents(host), unchecked);
        EXPECT_EQ(host.events.last(), "remove passed");
        EXPECT_EQ(result.remaining, remaining);
        EXPECT_EQ(result.counts.checked, row.finished);
        EXPECT_EQ(result.counts.unchecked, list.size() - row.finished);
        EXPECT_EQ(host.lines, log + QStringList{kAborted});
        EXPECT_EQ(libs[LZH].calls().filter(QRegularExpression(QStringLiteral("^Command"))).size(),
                  row.inFlight)
            << "no command for an archive left unchecked";
    }

    // The next run has a stop of its own and goes to the end.
    host = RecordingHost();
    const QStringList list = entries({0, 0});
    EXPECT_FALSE(CheckRun(settings, host, serial()).run(list, 1).aborted);
    EXPECT_EQ(host.lines.last(), kAllDone);
}

// At 詳細検査 the archives being checked when the stop comes are moved as their verdict asks;
// the ones the workers held stay where they are, unchecked.
TEST_F(CheckRunTest, AStopAtDepthTwoMovesOnlyTheArchivesBeingChecked) {
    QTemporaryDir in;
    QTemporaryDir out;
    ASSERT_TRUE(in.isValid() && out.isValid());
    QStringList list;
    for (int i = 0; i < 8; ++i) {
        list << in.filePath(QStringLiteral("%1.lzh").arg(i));
        QFile file(list.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        libs[LZH].setAnswer(list.back(), {0, 1, arc::returned(arc::kMemberCrc)});
    }
    settings.Dir_Out_Yuko = true;
    settings.Dir_Out = out.path() + u'/';
    settings.Move = {true, false, false};
    // Three workers, each given two: 0..2 are checked, 3..5 held, 6 and 7 wait.
    CheckRun run(settings, host, pool(3));
    const CheckRun::Result result = stoppedWhileInFlight(run, list, 2, 3);

    EXPECT_EQ(result.counts.checked, 3);
    EXPECT_EQ(result.counts.moved, 3);
    EXPECT_EQ(result.counts.unchecked, 5);
    EXPECT_EQ(result.remaining, list.mid(3));
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QFile::exists(list[i]), i >= 3);
        EXPECT_EQ(QFile::exists(out.filePath(QFileInfo(list[i]).fileName())), i < 3);
    }
    EXPECT_EQ(host.lines.count(kMoving), 3);
    EXPECT_EQ(host.lines.last(), kAborted);
}

// The workers use the libraries the start-up detection found, and only those: one copied into
// the folder afterwards is never loaded, so its archives are no check target, as the file
// pattern and the about box still say.
TEST_F(CheckRunTest, ALibraryAddedAfterStartUpIsNotUsed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(scriptedDir() + "/UNLHA.DLL", folder.filePath("UNLHA.DLL")));
    Settings started = settings;
    Dll_Check(started, archivers, folder.path());
    ASSERT_TRUE(started[LZH].available);
    ASSERT_FALSE(started[ZIP].available);
    ASSERT_TRUE(QFile::copy(scriptedDir() + "/UNZIP.DLL", folder.filePath("UNZIP.DLL")));
    for (auto& lib : libs)
        lib.reset();
    const QStringList list = {QStringLiteral("/d/a.zip"), QStringLiteral("/d/b.lzh")};
    libs[ZIP].setAnswer(list[0], {0, 1, 0});
    libs[LZH].setAnswer(list[1], {0, 1, 0});
    const CheckRun::Result result = CheckRun(started, host, serial()).run(list, 1);

    EXPECT_EQ(host.lines, (QStringList{"[ /d/a.zip ]", kNotTarget, "[ /d/b.lzh ]", kLzhCheck,
                                       kPassed, kAllDone}));
    EXPECT_EQ(result.remaining, QStringList{list[0]});
    EXPECT_TRUE(libs[ZIP].calls().isEmpty()) << "the late library was loaded";
}

// What becomes of a library's file after start-up changes nothing: removed, replaced by another
// file (here one without its calls), or written over in place as cp does, the workers still check
// with the library the start-up detection loaded.
TEST_F(CheckRunTest, ALibraryRemovedOrReplacedAfterStartUpIsStillUsed) {
    const auto overwrite = [](const QString& file) {
        QFile target(file);
        QFile other(scriptedDir() + "/UNZIP.DLL");
        return target.open(QIODevice::ReadWrite) && other.open(QIODevice::ReadOnly) &&
               target.write(other.readAll()) > 0 && target.resize(target.pos());
    };
    const struct {
        const char* change;
        std::function<bool(const QString&)> apply; // on the library's file
    } changes[] = {
        {"removed", [](const QString& file) { return QFile::remove(file); }},
        {"replaced",
         [](const QString& file) {
             const QString other = file + ".new";
             return QFile::copy(scriptedDir() + "/UNZIP.DLL", other) &&
                    std::rename(QFile::encodeName(other), QFile::encodeName(file)) == 0;
         }},
        {"written over", overwrite},
    };
    for (const auto& row : changes) {
        SCOPED_TRACE(row.change);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath("UNLHA.DLL");
        ASSERT_TRUE(QFile::copy(scriptedDir() + "/UNLHA.DLL", file));
        Settings started = settings;
        Dll_Check(started, archivers, folder.path());
        ASSERT_TRUE(started[LZH].available);
        ASSERT_TRUE(row.apply(file));
        for (auto& lib : libs)
            lib.reset();
        const QString archive = QStringLiteral("/d/b.lzh");
        libs[LZH].setAnswer(archive, {0, 1, 0});
        host = RecordingHost();
        const CheckRun::Result result = CheckRun(started, host, serial()).run({archive}, 1);

        EXPECT_EQ(host.lines, (QStringList{"[ /d/b.lzh ]", kLzhCheck, kPassed, kAllDone}));
        EXPECT_TRUE(result.remaining.isEmpty());
        EXPECT_FALSE(libs[LZH].calls().filter(QRegularExpression("^Command")).isEmpty());
    }
}

// The libraries' faults end one archive each, never the run: a crash, a check that never returns
// (stopped at the time limit) and, where the workers have a memory limit, an allocation without
// bound (the limit makes it fail, and the library says so).
TEST_F(CheckRunTest, ALibraryFaultEndsItsArchiveOnly) {
#if defined(__SANITIZE_ADDRESS__)
    const bool memoryLimited = false; // the sanitizer's shadow memory leaves no room for one
#else
    const bool memoryLimited = true;
#endif
    const QStringList list = entries({0, 0, 0, 0, 0, 0});
    libs[LZH].setFault(list[1], ScriptedFault::Crash);
    libs[LZH].setFault(list[3], ScriptedFault::Hang);
    if (memoryLimited) libs[LZH].setFault(list[4], ScriptedFault::Allocate);
    PoolOptions options = pool(2);
    options.timeLimit = std::chrono::milliseconds(1500);
    options.memoryLimit = uint64_t(256) << 20;
    const CheckRun::Result result = CheckRun(settings, host, options).run(list, 1);

    EXPECT_TRUE(noWorkerLeft());
    EXPECT_FALSE(result.aborted);
    const auto archive = [&](int i, const QString& result) {
        return QStringList{"[ " + list[i] + " ]", kLzhCheck, result};
    };
    EXPECT_EQ(host.lines,
              archive(0, kPassed) +
                  archive(1, QStringLiteral("　検査中にライブラリが異常終了しました")) +
                  archive(2, kPassed) +
                  archive(3, QStringLiteral("　検査が制限時間内に終わりませんでした")) +
                  archive(4, memoryLimited
                                 ? QStringLiteral("　作業用のためのヒープメモリが不足しています")
                                 : kPassed) +
                  archive(5, kPassed) + QStringList{kAllDone});
    EXPECT_EQ(result.remaining, memoryLimited ? (QStringList{list[1], list[3], list[4]})
                                              : (QStringList{list[1], list[3]}));
    EXPECT_EQ(result.counts.failed, memoryLimited ? 3 : 2);
}

// An archive whose check killed its worker is the file that was handed to it: at depth 2 it is
// moved as a failed archive, not kept back as changed.
TEST_F(CheckRunTest, AnArchiveThatKilledItsWorkerIsMovedAsFailed) {
    QTemporaryDir in;
    QTemporaryDir out;
    const QStringList list = movingRun(in, out);
    libs[LZH].setFault(list[0], ScriptedFault::Crash);
    const CheckRun::Result result = CheckRun(settings, host, pool(2)).run(list, 2);
    EXPECT_TRUE(host.lines.contains(QStringLiteral("　検査中にライブラリが異常終了しました")));
    EXPECT_FALSE(host.lines.contains(kChanged));
    EXPECT_FALSE(QFile::exists(list[0]));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("a.lzh"))));
    EXPECT_FALSE(result.remaining.contains(list[0]));
}

// A worker holds the next archive while it checks one only while more archives wait than there
// are workers: the last ones go to whichever worker is free first, never queue behind a long one.
TEST_F(CheckRunTest, TheLastArchivesWaitForAFreeWorkerInsteadOfQueueingBehindABusyOne) {
    const QStringList list = entries({0, 0});
    WorkerPool workers(pool(2), settings, 2);
    workers.check(0, list[0].toUtf8(), 1);
    workers.check(1, list[1].toUtf8(), 1);
    EXPECT_TRUE(workers.hasRoom(3));
    EXPECT_FALSE(workers.hasRoom(2));
    EXPECT_FALSE(workers.hasRoom(1));
    for (int done = 0; done < 2;)
        if (workers.next().kind == WorkerPool::Event::Done) ++done;
    EXPECT_TRUE(workers.hasRoom(1));
}

// Holding the next archive saves a round trip to the run, which counts beside a small archive's
// check only: behind a large one it would bind the next archive to a worker that may be the last
// one done, so a worker checking an archive of more than a MiB holds none.
TEST_F(CheckRunTest, AWorkerHoldsTheNextArchiveOnlyBehindASmallOne) {
    QTemporaryDir in;
    ASSERT_TRUE(in.isValid());
    QStringList list;
    for (const qint64 size : {qint64(3) << 20, qint64(1000), qint64(1000)}) {
        list << in.filePath(QStringLiteral("%1.lzh").arg(list.size()));
        QFile file(list.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size)); // sparse
        libs[LZH].setAnswer(list.back(), {0, 1, 0});
    }
    WorkerPool workers(pool(1), settings, 1);
    ASSERT_TRUE(workers.hasRoom(10));
    workers.check(0, encodeFileName(list[0]), 1);
    EXPECT_FALSE(workers.hasRoom(9)) << "behind 3 MiB";
    while (workers.next().kind != WorkerPool::Event::Done) {
    }
    ASSERT_TRUE(workers.hasRoom(9));
    workers.check(1, encodeFileName(list[1]), 1);
    EXPECT_TRUE(workers.hasRoom(8)) << "behind 1000 bytes";
    workers.check(2, encodeFileName(list[2]), 1);
    for (int done = 0; done < 2;)
        if (workers.next().kind == WorkerPool::Event::Done) ++done;
}

TEST(ThreadShares, OneEachWhileArchivesWaitThenAllSharedOut) {
    struct Row {
        int threads, busy;
        bool waiting;
        std::vector<int> shares;
    };
    const Row rows[] = {
        {7, 1, false, {7}},
        {7, 1, true, {1}},
        {7, 3, false, {3, 2, 2}},
        {7, 3, true, {1, 1, 1}},
        {7, 7, false, {1, 1, 1, 1, 1, 1, 1}},
        {2, 3, false, {1, 1, 1}},
        {15, 2, false, {8, 7}},
        {7, 0, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.threads) + " threads, " + std::to_string(row.busy) +
                     " busy" + (row.waiting ? ", waiting" : ""));
        EXPECT_EQ(threadShares(row.threads, row.busy, row.waiting), row.shares);
    }
}

// The library of an archive being checked hears of its threads while its test runs: one while
// another archive waits, all of them once it is the last.
TEST_F(CheckRunTest, TheLastArchiveBeingCheckedGetsEveryThread) {
    const QStringList list = entries({0, 0, 0});
    PoolOptions options = pool(2);
    options.threads = 6;
    const auto waitFor = [&](int held, int threads) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((libs[LZH].heldCommands() != held || libs[LZH].threads() != threads) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(libs[LZH].heldCommands(), held);
        EXPECT_EQ(libs[LZH].threads(), threads);
    };
    WorkerPool workers(options, settings, 2);
    libs[LZH].holdCommands(true);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(workers.hasRoom(3 - i));
        workers.check(i, list[i].toUtf8(), 1);
    }
    waitFor(2, 1);
    libs[LZH].holdCommands(false);
    for (int done = 0; done < 2;)
        if (workers.next().kind == WorkerPool::Event::Done) ++done;
    libs[LZH].holdCommands(true);
    ASSERT_TRUE(workers.hasRoom(1));
    workers.check(2, list[2].toUtf8(), 1);
    waitFor(1, 6);
    libs[LZH].holdCommands(false);
    while (workers.next().kind != WorkerPool::Event::Done) {
    }
}

// An archive held behind a long one begins in the same worker, not in another: once none waits
// to be handed out, the worker of the long one gets the threads the others leave, the held one
// notwithstanding.
TEST_F(CheckRunTest, AWorkerHoldingAnArchiveGetsTheThreadsOfTheIdleOnes) {
    QStringList list = entries({0, 0, 0});
    list[1] = u"/d/1.txt"_qs; // no library call: done at once
    PoolOptions options = pool(2);
    options.threads = 6;
    WorkerPool workers(options, settings, 2);
    libs[LZH].holdCommands(true);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(workers.hasRoom(3 - i + 2)) << i; // more wait than there are workers
        workers.check(i, list[i].toUtf8(), 1);
    }
    // The first worker checks 0 and holds 2; the rest of the run went to others: none waits.
    // The second is done with 1.
    EXPECT_FALSE(workers.hasRoom(0));
    while (workers.next().kind != WorkerPool::Event::Done) {
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((libs[LZH].heldCommands() != 1 || libs[LZH].threads() != 6) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(libs[LZH].heldCommands(), 1);
    EXPECT_EQ(libs[LZH].threads(), 6) << "the archive being checked, alone in the run";
    libs[LZH].holdCommands(false);
    for (int done = 0; done < 2;)
        if (workers.next().kind == WorkerPool::Event::Done) ++done;
    EXPECT_EQ(libs[LZH].commandThreads(), 6) << "and the one it held after it";
}

// A large archive late in the list begins early, where the run's end would otherwise wait for
// it alone; the results come in list order all the same.
TEST_F(CheckRunTest, ALargeArchiveLateInTheListBeginsEarly) {
    QTemporaryDir in;
    ASSERT_TRUE(in.isValid());
    constexpr int kArchives = 40, kLarge = 36;
    QStringList list;
    for (int i = 0; i < kArchives; ++i) {
        list << in.filePath(QStringLiteral("%1.lzh").arg(i, 2, 10, QChar(u'0')));
        QFile file(list.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(i == kLarge ? qint64(1) << 30 : 1000)); // sparse
        libs[LZH].setAnswer(list.back(), {0, 1, 0});
    }
    CheckRun(settings, host, pool(2)).run(list, 1);
    ASSERT_EQ(host.results.size(), size_t(kArchives));
    for (int i = 0; i < kArchives; ++i)
        EXPECT_EQ(host.results[size_t(i)].path, list[i]);
    const QStringList commands =
        libs[LZH].calls().filter(QRegularExpression(QStringLiteral("^Command")));
    ASSERT_EQ(commands.size(), kArchives);
    const qsizetype began = commands.indexOf(QRegularExpression(list[kLarge] + u'$'));
    EXPECT_LT(began, kArchives / 2) << "began " << began << "th";
}

// A worker hears of an archive's threads before it begins it, not some time after (a member's
// threads are fixed when it starts, so a late budget left a lone large member on one thread):
// the lone archive of a fresh worker, and the last archive of a run, handed to a worker that
// checked others on one thread each.
TEST_F(CheckRunTest, AWorkerHasAnArchivesThreadsBeforeItBeginsIt) {
    struct Row {
        const char* name;
        int archives;
    };
    const Row rows[] = {
        {"the lone archive of a fresh worker", 1},
        {"the last archive, after two held in turn", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList list = entries(std::vector<int16_t>(size_t(row.archives), 0));
        PoolOptions options = pool(1);
        options.threads = 5;
        WorkerPool workers(options, settings, 1);
        const auto handOut = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                ASSERT_TRUE(workers.hasRoom(row.archives - i));
                workers.check(i, list[i].toUtf8(), 1);
            }
            for (int done = from; done < to;)
                if (workers.next().kind == WorkerPool::Event::Done) ++done;
        };
        handOut(0, row.archives - 1);
        handOut(row.archives - 1, row.archives);
        EXPECT_EQ(libs[LZH].commandThreads(), 5);
    }
}

// A worker that died is still counted busy until the run hears of it, so sharing the threads for
// the next archive writes to it: that write must fail, not end the run by SIGPIPE.
TEST_F(CheckRunTest, SharingThreadsWithAWorkerThatDiedLeavesTheRunGoing) {
    const QStringList list = entries({0, 0});
    libs[LZH].setFault(list[0], ScriptedFault::Crash);
    PoolOptions options = pool(2);
    options.threads = 6;
    WorkerPool workers(options, settings, 2);
    ASSERT_TRUE(workers.hasRoom(2));
    workers.check(0, list[0].toUtf8(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (libs[LZH].calls().filter(QStringLiteral("Command")).isEmpty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the crash itself
    ASSERT_TRUE(workers.hasRoom(1));
    workers.check(1, list[1].toUtf8(), 1);
    std::map<int, int16_t> codes;
    while (codes.size() < 2) {
        const WorkerPool::Event event = workers.next();
        if (event.kind == WorkerPool::Event::Done) codes[event.entry] = event.code;
    }
    EXPECT_EQ(codes[0], kWorkerDied);
    EXPECT_EQ(codes[1], 0);
}

// The run's counts: skipped files pass, a moved archive is still a failed one.
TEST_F(CheckRunTest, CountsOfARun) {
    QTemporaryDir in;
    QTemporaryDir out;
    const QStringList list = movingRun(in, out);
    const CheckRun::Result result = CheckRun(settings, host, pool(3)).run(list, 2);
    EXPECT_EQ(result.counts.checked, 4);
    EXPECT_EQ(result.counts.passed, 2);
    EXPECT_EQ(result.counts.skipped, 1);
    EXPECT_EQ(result.counts.failed, 2);
    EXPECT_EQ(result.counts.moved, 2);
    EXPECT_TRUE(result.remaining.isEmpty());
}

// Every entry gets its result, in list order: what the result line said, which library checked
// it, and for a moved one where it went, the taken name in the output folder avoided; after a
// stop the entries not checked get theirs too, among the others.
TEST_F(CheckRunTest, EveryEntryGetsItsResultInListOrder) {
    QTemporaryDir in;
    QTemporaryDir out;
    const QStringList list = movingRun(in, out, {"e.lzh"}, {"c.lzh"});
    std::stop_source stop;
    host.onYield = [&](int) {
        if (host.events.count(QStringLiteral("yield")) == 5) stop.request_stop();
    };
    CheckRun(settings, host, serial()).run(list, 2, stop.get_token());

    ASSERT_EQ(host.results.size(), size_t(list.size()));
    const struct {
        std::optional<Format> format;
        ArchiveVerdict verdict;
        std::optional<int16_t> code;
        QString result;
        QString movedTo;
    } rows[] = {
        {LZH, ArchiveVerdict::Passed, 0, u"この圧縮ファイルは正常です"_qs, {}},
        {LZH, ArchiveVerdict::Skipped, 2, u"スキップされるファイルが 2あります"_qs, {}},
        {LZH, ArchiveVerdict::Failed, arc::returned(arc::kMemberCrc),
         u"格納ファイルのチェックサムが合っていません"_qs, out.filePath("c_1.lzh")},
        {std::nullopt, ArchiveVerdict::Failed, -1, u"検査対象外です"_qs, out.filePath("d.txt")},
        {std::nullopt, ArchiveVerdict::Unchecked, std::nullopt, {}, {}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const ArchiveResult& r = host.results[i];
        EXPECT_EQ(r.path, list[int(i)]);
        EXPECT_EQ(r.depth, 2);
        // The stop came before e.lzh was handed out, and perhaps before d.txt began.
        if (i == 3 && r.verdict == ArchiveVerdict::Unchecked) continue;
        EXPECT_EQ(r.format, rows[i].format);
        EXPECT_EQ(r.verdict, rows[i].verdict);
        EXPECT_EQ(r.code, rows[i].code);
        EXPECT_EQ(r.result, rows[i].result);
        EXPECT_EQ(r.movedTo, rows[i].movedTo);
        EXPECT_EQ(r.seconds.has_value(), rows[i].code.has_value());
    }
    // Each unchecked entry's result comes with its verdict, as the checked ones' do.
    const QStringList events =
        host.events.filter(QRegularExpression(u"^(checked|unchecked|result) "_qs));
    for (int i = 0; i < 5; ++i) {
        const qsizetype result = events.indexOf(QStringLiteral("result %1").arg(i));
        ASSERT_GT(result, 0);
        EXPECT_TRUE(events[result - 1].endsWith(QStringLiteral(" %1").arg(i)) ||
                    events[result - 1].startsWith(QStringLiteral("checked %1 ").arg(i)))
            << events.join(u',').toStdString();
    }
    EXPECT_EQ(host.events.filter(QStringLiteral("result")),
              (QStringList{"result 0", "result 1", "result 2", "result 3", "result 4"}));
}

// A host whose log is the window's log model.
class ModelHost : public RecordingHost {
  public:
    void AddExec(const QString& line) override { model.AddExec(line); }
    void clearLog() override { model.clear(); }
    LogModel model;
};

TEST_F(CheckRunTest, LogHoldsOnlyTheLatestRun) {
    const QStringList list = entries({0, arc::returned(arc::kMemberCrc)});
    ModelHost modelHost;
    modelHost.model.AddExec(QStringLiteral("left over"));
    CheckRun run(settings, modelHost, serial());
    run.run(list, 1);
    run.run(QStringList{list[1]}, 0);

    QStringList logged;
    for (int i = 0; i < modelHost.model.count(); ++i)
        logged << modelHost.model.line(i);
    EXPECT_EQ(logged, (QStringList{"[ /d/1.lzh ]", kLzhCheck, kPassed, kAllDone}));
    EXPECT_EQ(modelHost.model.selectedRow(), 3);
}

TEST_F(CheckRunTest, EmptyListStillWritesTheCompletionLine) {
    CheckRun run(settings, host);
    EXPECT_TRUE(run.run({}, 2).remaining.isEmpty());
    EXPECT_EQ(host.lines, QStringList{kAllDone});
    EXPECT_EQ(host.events, (QStringList{"clear", "select all", "remove passed", "next"}));
}

// The host's further entries are checked as rounds of one run: the log is cleared once and
// ends once, each round's entries come after the failed ones the rounds before left, and the
// counts add up.
TEST_F(CheckRunTest, FurtherEntriesAreFurtherRoundsOfOneRun) {
    const int16_t bad = arc::returned(arc::kMemberCrc);
    const QStringList all = entries({0, bad, 0, 0, bad});
    host.rounds = {{all[2], all[3]}, {all[4]}};
    CheckRun run(settings, host, serial());
    const CheckRun::Result result = run.run(all.mid(0, 2), 1);
    EXPECT_EQ(result.remaining, (QStringList{all[1], all[4]}));
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.counts.checked, 5);
    EXPECT_EQ(result.counts.failed, 2);
    EXPECT_EQ(host.events.count(QStringLiteral("clear")), 1);
    EXPECT_EQ(host.events.count(QStringLiteral("next")), 3);
    // Round two follows the one failed entry of round one, round three the one failed entry
    // left then.
    EXPECT_EQ(checkedEvents(host), (QStringList{"checked 0 0", "checked 1 1", "checked 1 0",
                                                "checked 2 0", "checked 1 1"}));
    EXPECT_EQ(host.lines.count(kAllDone), 1);
    EXPECT_EQ(host.lines.last(), kAllDone);
    EXPECT_EQ(host.lines.first(), QStringLiteral("[ /d/0.lzh ]"));
}

// A stop ends the run after its round: the host is not asked for more.
TEST_F(CheckRunTest, AStopAsksForNoFurtherRound) {
    const QStringList all = entries({0, 0, 0});
    host.rounds = {{all[2]}};
    std::stop_source stop;
    host.onYield = [&](int) {
        if (host.events.count(QStringLiteral("yield")) == 2) stop.request_stop();
    };
    CheckRun run(settings, host, serial());
    const CheckRun::Result result = run.run(all.mid(0, 2), 1, stop.get_token());
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(host.events.contains(QStringLiteral("next")));
    EXPECT_EQ(host.rounds.size(), 1u);
    EXPECT_EQ(host.lines.last(), kAborted);
}

// The stop "now" gives up the archives in the library at once, without waiting for them: their
// workers are ended and every entry of the run is left unchecked.
TEST_F(CheckRunTest, TheStopNowGivesUpTheArchivesBeingChecked) {
    const QStringList list = entries({0, 0, 0, 0, 0});
    std::stop_source stop, now;
    libs[LZH].holdCommands(true);
    CheckRun run(settings, host, pool(2));
    CheckRun::Result result;
    std::thread driver([&] { result = run.run(list, 1, stop.get_token(), now.get_token()); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (libs[LZH].heldCommands() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(libs[LZH].heldCommands(), 2);
    stop.request_stop();
    now.request_stop();
    driver.join(); // the commands are still held: only ending their workers lets the run end
    libs[LZH].holdCommands(false);
    EXPECT_TRUE(noWorkerLeft());
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.remaining, list);
    EXPECT_EQ(result.counts.unchecked, 5);
    EXPECT_TRUE(checkedEvents(host).isEmpty());
    EXPECT_EQ(uncheckedEvents(host).size(), 5);
    EXPECT_EQ(host.lines.last(), kAborted);
}

// The stop "now" while a failed archive is being moved: the move is finished whole, the archive
// is in the output folder and no longer in its own, and the run ends stopped.
TEST_F(CheckRunTest, TheStopNowFinishesAMoveUnderWay) {
    const QTemporaryDir in, out;
    const QStringList list = movingRun(in, out, {"e.lzh", "f.lzh"});
    std::stop_source stop, now;
    const QString crcLine = QStringLiteral("　格納ファイルのチェックサムが合っていません");
    host.onLine = [&](const QString& line) {
        if (line != crcLine) return;
        stop.request_stop();
        now.request_stop();
    };
    CheckRun run(settings, host, serial());
    const CheckRun::Result result = run.run(list, 2, stop.get_token(), now.get_token());
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(QFileInfo::exists(list[2]));
    EXPECT_TRUE(QFileInfo::exists(out.filePath("c.lzh")));
    EXPECT_EQ(result.counts.moved, 1);
    ASSERT_GE(checkedEvents(host).size(), 3);
    EXPECT_EQ(checkedEvents(host)[2], "checked 2 0"); // moved: it leaves the list
    EXPECT_EQ(result.counts.checked + result.counts.unchecked, list.size());
    EXPECT_EQ(host.lines.last(), kAborted);
    EXPECT_TRUE(noWorkerLeft());
}

} // namespace
