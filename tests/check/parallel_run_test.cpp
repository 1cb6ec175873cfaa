// A run in worker processes shows what a serial run shows: over the real libraries and the
// committed archives of all three formats, at every depth, the log and the entries left of a run
// with 1, 2 and 8 workers equal those of Arc_Check called entry by entry in this process, and a
// relocation whose name is taken gives the same names. The reports of the runs are the same byte
// for byte, the seconds aside.
#include "check/check_run.h"
#include "check/report_writer.h"
#include "check_fixture.h"
#include "real_archivers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

// A host that changes an archive as the run starts its move: after the check, before the move.
class ChangingHost : public RecordingHost {
  public:
    std::function<void()> beforeMove;
    void AddExec(const QString& line) override {
        RecordingHost::AddExec(line);
        if (line == lines::kMoving && beforeMove) std::exchange(beforeMove, nullptr)();
    }
};

class ParallelRun : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* lib : {"UNZIP.DLL", "UNLHA.DLL", "UNARJ.DLL"})
            ASSERT_TRUE(QFileInfo::exists(archiverDir() + u'/' + QString::fromLatin1(lib)))
                << lib << " is not built";
        ASSERT_TRUE(temp.isValid());
        settings = realArchiverSettings();
        settings.Dir_Out_Yuko = true;
        settings.Dir_Out = temp.filePath("out") + u'/';
        settings.Move = {true, true, true};
        Dll_Check(settings, archivers, archiverDir());
    }

    // Fresh copies of the fixtures at the same paths every time, with an empty output folder; the
    // archives of the second folder have the names of the first's, so at depth 2 the failed ones
    // meet their namesakes in the output folder.
    QStringList freshEntries() {
        for (const char* folder : {"in", "again", "out"}) {
            QDir(temp.filePath(QString::fromLatin1(folder))).removeRecursively();
            EXPECT_TRUE(QDir(temp.path()).mkdir(QString::fromLatin1(folder)));
        }
        QStringList entries;
        for (const char* folder : {"in", "again"}) {
            for (const QString& file : fixtureFiles()) {
                const QString copy =
                    temp.filePath(QString::fromLatin1(folder)) + u'/' + QFileInfo(file).fileName();
                EXPECT_TRUE(QFile::copy(file, copy));
                entries << copy;
            }
        }
        return entries;
    }
    // The output folder's names after the run.
    QStringList moved() const { return QDir(temp.filePath("out")).entryList(QDir::Files); }

    QTemporaryDir temp;
    Settings settings;
    Archivers archivers;
};

TEST_F(ParallelRun, EqualsTheSerialRunAtEveryDepth) {
    for (int16_t depth : {0, 1, 2}) {
        SCOPED_TRACE(depth);
        // The serial run: the archives checked one by one in this process.
        RecordingHost serialHost;
        QStringList serialLeft;
        const QStringList entries = freshEntries();
        for (const QString& entry : entries) {
            if (Arc_Check(entry, depth, CheckContext{settings, archivers, serialHost}) != 0)
                serialLeft << entry;
        }
        serialHost.lines << QStringLiteral("全て終了しました");
        const QStringList serialMoved = moved();
        if (depth == 2) {
            ASSERT_GT(serialMoved.filter(QStringLiteral("_1.")).size(), 0) << "no name clash";
        }

        std::optional<QByteArray> firstReport;
        for (int jobs : {1, 2, 8}) {
            SCOPED_TRACE(jobs);
            freshEntries();
            RecordingHost host;
            PoolOptions options;
            options.libraries = libraryFiles(archivers);
            options.jobs = jobs;
            const CheckRun::Result result = CheckRun(settings, host, options).run(entries, depth);
            EXPECT_EQ(host.lines, serialHost.lines);
            EXPECT_EQ(result.remaining, serialLeft);
            EXPECT_EQ(moved(), serialMoved);
            QByteArray report = reportHeader(ReportFormat::Tsv);
            for (ArchiveResult r : host.results) {
                // What differs from run to run: the times, and the copies' modification times.
                r.seconds.reset();
                r.modifiedNs.reset();
                r.checkedAt.clear();
                report += reportLine(r, ReportFormat::Tsv) + reportLine(r, ReportFormat::Json);
            }
            EXPECT_EQ(host.results.size(), size_t(entries.size()));
            if (!firstReport) firstReport = report;
            EXPECT_EQ(report, *firstReport);
        }
    }
}

// A failed archive replaced by a sound one, or rewritten, after its check and before its move (as
// when its verdict waits behind a long archive) stays where it is and in the list: the verdict
// was not this file's. Serially and through the workers alike.
TEST_F(ParallelRun, AnArchiveChangedAfterItsCheckIsNotMoved) {
    const QString fixtures = sourceDir() + QStringLiteral("/tests/archivers/unlha/fixtures/");
    QFile soundFile(fixtures + QStringLiteral("lh5_l0.lzh"));
    ASSERT_TRUE(soundFile.open(QIODevice::ReadOnly));
    const QByteArray sound = soundFile.readAll();
    struct Row {
        const char* what;
        std::function<void(const QString&)> change;
        bool changed = true;
    };
    const Row rows[] = {
        {"left as it was", [](const QString&) {}, false},
        {"replaced by another file",
         [&](const QString& path) {
             QFile f(path + QStringLiteral(".new"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(sound);
             f.close();
             ASSERT_EQ(::rename(QFile::encodeName(f.fileName()).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         }},
        {"rewritten in place",
         [&](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(sound);
         }},
    };
    for (const Row& row : rows) {
        for (int jobs : {0, 2}) {
            SCOPED_TRACE(std::string(row.what) + (jobs ? ", workers" : ", serial"));
            for (const char* folder : {"in", "out"}) {
                QDir(temp.filePath(QString::fromLatin1(folder))).removeRecursively();
                ASSERT_TRUE(QDir(temp.path()).mkdir(QString::fromLatin1(folder)));
            }
            const QString damaged = temp.filePath("in/header_crc_l2.lzh");
            const QString other = temp.filePath("in/lh5_l1.lzh");
            const QStringList entries{damaged, other};
            for (const QString& entry : entries)
                ASSERT_TRUE(QFile::copy(fixtures + QFileInfo(entry).fileName(), entry));
            ChangingHost host;
            host.beforeMove = [&] { row.change(damaged); };
            QStringList left;
            if (jobs == 0) {
                for (const QString& entry : entries) {
                    if (Arc_Check(entry, 2, CheckContext{settings, archivers, host}) != 0)
                        left << entry;
                }
            } else {
                PoolOptions options;
                options.libraries = libraryFiles(archivers);
                options.jobs = jobs;
                left = CheckRun(settings, host, options).run(entries, 2).remaining;
            }
            EXPECT_EQ(host.lines.contains(lines::kChanged), row.changed)
                << host.lines.join(u'\n').toStdString();
            if (!row.changed) {
                EXPECT_EQ(left, QStringList{});
                EXPECT_EQ(moved(), QStringList{QStringLiteral("header_crc_l2.lzh")});
                continue;
            }
            EXPECT_EQ(left, QStringList{damaged});
            EXPECT_EQ(moved(), QStringList{});
            QFile now(damaged);
            ASSERT_TRUE(now.open(QIODevice::ReadOnly));
            EXPECT_EQ(now.readAll(), sound);
        }
    }
}

// A skipped archive (its member's method is one the library does not decode) that changed after
// its check and before its move stays where it is and in the list: the summary counts it failed,
// as the list shows it, never passed. Serially and through the workers alike.
TEST_F(ParallelRun, ASkippedArchiveChangedAfterItsCheckCountsAsFailed) {
    const QString fixtures = sourceDir() + QStringLiteral("/tests/archivers/unlha/fixtures/");
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(std::to_string(jobs) + " workers");
        for (const char* folder : {"in", "out"}) {
            QDir(temp.filePath(QString::fromLatin1(folder))).removeRecursively();
            ASSERT_TRUE(QDir(temp.path()).mkdir(QString::fromLatin1(folder)));
        }
        const QString skipped = temp.filePath("in/lh3_l0.lzh");
        ASSERT_TRUE(QFile::copy(fixtures + QStringLiteral("lh3_l0.lzh"), skipped));
        ChangingHost host;
        host.beforeMove = [&] {
            QFile f(skipped);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("more");
        };
        PoolOptions options;
        options.libraries = libraryFiles(archivers);
        options.jobs = jobs;
        const CheckRun::Result result = CheckRun(settings, host, options).run({skipped}, 2);
        EXPECT_TRUE(host.lines.contains(lines::kChanged)) << host.lines.join(u'\n').toStdString();
        EXPECT_EQ(result.remaining, QStringList{skipped});
        EXPECT_EQ(result.counts.skipped, 1);
        EXPECT_EQ(result.counts.failed, 1);
        EXPECT_EQ(result.counts.passed, 0);
        EXPECT_EQ(moved(), QStringList{});
    }
}

} // namespace
