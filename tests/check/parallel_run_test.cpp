// A run in worker processes shows what a serial run shows: over the real libraries and the
// committed archives of all three formats, at every depth, the log and the entries left of a run
// with 1, 2 and 8 workers equal those of Arc_Check called entry by entry in this process, and a
// relocation whose name is taken gives the same names.
#include "check/check_run.h"
#include "check_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Every archive of the archivers' fixtures (and a text file, and a self-extractor of each kind).
QStringList fixtureFiles() {
    QStringList files;
    for (const char* folder : {"unlha", "unzip", "unarj"}) {
        const QDir dir(sourceDir() + QStringLiteral("/tests/archivers/") +
                       QString::fromLatin1(folder) + QStringLiteral("/fixtures"));
        for (const QString& name :
             dir.entryList({"*.lzh", "*.zip", "*.arj", "*.exe", "*.txt"}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

class ParallelRun : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* lib : {"UNZIP.DLL", "UNLHA.DLL", "UNARJ.DLL"})
            ASSERT_TRUE(QFileInfo::exists(archiverDir() + u'/' + QString::fromLatin1(lib)))
                << lib << " is not built";
        ASSERT_TRUE(temp.isValid());
        for (Format f : {LZH, ZIP, ARJ}) {
            settings[f].enabled = true;
            settings[f].exe = true;
        }
        settings[LZH].option = QStringLiteral("t -+ -y1 -gm1");
        settings[ZIP].option = QStringLiteral("-t");
        settings[ARJ].option = QStringLiteral("t -+ -y1 -hm1");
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

        for (int jobs : {1, 2, 8}) {
            SCOPED_TRACE(jobs);
            freshEntries();
            RecordingHost host;
            PoolOptions options;
            options.libraryFolder = archiverDir();
            options.jobs = jobs;
            const CheckRun::Result result = CheckRun(settings, host, options).run(entries, depth);
            EXPECT_EQ(host.lines, serialHost.lines);
            EXPECT_EQ(result.remaining, serialLeft);
            EXPECT_EQ(moved(), serialMoved);
        }
    }
}

} // namespace
