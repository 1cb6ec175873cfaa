// Archives inside archives, checked by the real libraries of the build tree on the committed
// fixtures of fixtures/nested (make-fixtures.py): the verdict, the result line with the path down
// to a failure, the report's reason and warnings, with nesting on, at its limits, and off.
#include "check/arc_check.h"
#include "check/archive_result.h"
#include "check/library_report.h"
#include "check/nested_descent.h"
#include "check/safe_move.h"
#include "recording_host.h"
#include "tests/support/paths.h"
#include "util/path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kCrc = QStringLiteral("　格納ファイルのチェックサムが合っていません");
const QString kPassed = QStringLiteral("　この圧縮ファイルは正常です");

QString fixture(const char* name) {
    return sourceDir() + QStringLiteral("/tests/check/fixtures/nested/") + QString::fromUtf8(name);
}

// What one check of an archive came to.
struct Checked {
    int16_t code = 0;
    QString resultLine; // the log's line after the check line
    QString member;     // the reports' member: the path down to the failure
    QString reason;
    QByteArray report;
    QString readable; // the report as a person reads it
    bool operator==(const Checked&) const = default;
};

class NestedCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* lib : {"UNZIP.DLL", "UNLHA.DLL", "UNARJ.DLL"})
            ASSERT_TRUE(QFileInfo::exists(archiverDir() + u'/' + QString::fromLatin1(lib)))
                << lib << " is not built";
        Dll_Check(settings, archivers, archiverDir());
        for (Format f : {LZH, ZIP, ARJ})
            settings[f].enabled = true;
        settings[LZH].option = QStringLiteral("t -+ -y1 -gm1");
        settings[ZIP].option = QStringLiteral("-t");
        settings[ARJ].option = QStringLiteral("t -+ -y1 -hm1");
        settings.nested.depth = 3;
        threads(1);
    }
    void TearDown() override { threads(1); }

    void threads(int16_t count) {
        for (const Archiver& archiver : archivers)
            if (archiver.loaded()) archiver.setThreads(count);
    }

    Checked check(const QString& path) {
        RecordingHost host;
        Checked c;
        c.code = Arc_Test(path, 1, settings, archivers, host, &c.report);
        Arc_Verdict(path, 1, c.code, settings, MoveFolder(), host, std::nullopt, nullptr, {},
                    c.report);
        c.resultLine = host.lines.value(2);
        c.readable = reportLines(c.report).join(u'\n');
        ArchiveResult result;
        const ReportFailure failure = reportFailure(c.report);
        result.member = failure.member;
        result.inside = failure.inside;
        c.member = memberPath(result);
        c.reason = failure.reason;
        return c;
    }

    Settings settings;
    Archivers archivers;
};

// The result line of a failure inside: the archive, the path down to the member, the code's text.
QString inside(const char* name, const char* path, const QString& text) {
    return QStringLiteral("　") + Path_Short(fixture(name)) + QStringLiteral(" -> ") +
           QString::fromUtf8(path) + text;
}

TEST_F(NestedCheck, Table) {
    struct Row {
        const char* name;
        const char* file;
        std::function<void(Settings&)> set; // beside Nested_Depth 3
        int16_t code;
        QString resultLine;
        const char* member;
        const char* inReport; // a part of the report's text
    };
    const auto none = [](Settings&) {};
    const Row rows[] = {
        {"a sound ZIP holding a damaged LZH", "damaged-lzh-in.zip", none, int16_t(0x800C),
         inside("damaged-lzh-in.zip", "disk1/game.lzh -> MAIN.EXE", kCrc),
         "disk1/game.lzh -> MAIN.EXE", "holds LZH: member \"MAIN.EXE\": CRC-16 of the data"},
        {"a sound LZH holding a damaged ZIP", "damaged-zip-in.lzh", none, int16_t(0x800C),
         inside("damaged-zip-in.lzh", "TOOLS.ZIP -> TOOL.COM", kCrc), "TOOLS.ZIP -> TOOL.COM",
         "holds ZIP: member \"TOOL.COM\": CRC-32 of the data"},
        {"three levels deep", "three-deep.zip", none, int16_t(0x800C),
         inside("three-deep.zip", "a.lzh -> b.arj -> c.zip -> deep.txt", kCrc),
         "a.lzh -> b.arj -> c.zip -> deep.txt", "holds ARJ: member \"c.zip\": holds ZIP:"},
        {"three levels deep, two looked into: a warning, not a pass or a failure", "three-deep.zip",
         [](Settings& s) { s.nested.depth = 2; }, 1,
         QStringLiteral("　スキップされるファイルが 1あります"), "",
         "warning: member \"a.lzh\": holds LZH: member \"b.arj\": holds ARJ: member \"c.zip\": "
         "not looked into: an archive 3 levels down, past the limit (Nested_Depth 2)"},
        // The way down is fields of the report, not text: a name that reads like it is one name.
        {"an inner member named like the way down to another", "tricky-name-in.zip", none,
         int16_t(0x800C),
         inside("tricky-name-in.zip", "tricky.lzh -> X\": holds LZH: member \"MAIN.EXE", kCrc),
         "tricky.lzh -> X\": holds LZH: member \"MAIN.EXE",
         "member \"tricky.lzh\": holds LZH: member \"X\": holds LZH: member \"MAIN.EXE\": CRC-16"},
        {"an inner self-extractor", "sfx-in.zip", [](Settings& s) { s[LZH].exe = true; },
         int16_t(0x800C), inside("sfx-in.zip", "SETUP.EXE -> MAIN.EXE", kCrc),
         "SETUP.EXE -> MAIN.EXE", "member \"SETUP.EXE\": holds LZH:"},
        {"an inner self-extractor where no format probes programs", "sfx-in.zip", none, 0, kPassed,
         "", "ok SETUP.EXE"},
        {"an inner archive with a wrong extension, found by its header", "wrong-extension.zip",
         none, int16_t(0x800C), inside("wrong-extension.zip", "data.bin -> MAIN.EXE", kCrc),
         "data.bin -> MAIN.EXE", "member \"data.bin\": holds LZH:"},
        {"an inner archive within every limit", "limits.zip", none, 0, kPassed, "", "ok many.lzh"},
        {"an inner archive past the size of one", "limits.zip",
         [](Settings& s) { s.nested.archiveMegabytes = 1; }, 1,
         QStringLiteral("　スキップされるファイルが 1あります"), "",
         "warning: member \"many.lzh\": not looked into: larger than 1 MiB, the limit for one "
         "archive inside another (Nested_Size)"},
        // Its three members of 600 KiB: the second and third pass the first MiB.
        {"an inner archive past the bytes decoded inside", "limits.zip",
         [](Settings& s) { s.nested.megabytes = 1; }, 2,
         QStringLiteral("　スキップされるファイルが 2あります"), "",
         "warning: member \"many.lzh\": holds LZH: member \"PART1.DAT\": not decoded: 1 MiB were "
         "decoded inside archives, the limit (Nested_Bytes)"},
        {"an inner archive past the members looked into", "limits.zip",
         [](Settings& s) { s.nested.members = 2; }, 1,
         QStringLiteral("　スキップされるファイルが 1あります"), "",
         "warning: member \"many.lzh\": holds LZH: member \"PART2.DAT\": not decoded: 2 members "
         "inside archives were looked into, the limit (Nested_Members)"},
        // quine.zip holds q.zip, which is quine.zip: looked into once, it holds itself.
        {"an archive that holds itself", "quine.zip", none, 1,
         QStringLiteral("　スキップされるファイルが 1あります"), "",
         "warning: member \"q.zip\": holds ZIP: member \"q.zip\": not looked into again: it is "
         "the very archive that holds it"},
        {"an archive that holds itself, one level looked into", "quine.zip",
         [](Settings& s) { s.nested.depth = 1; }, 1,
         QStringLiteral("　スキップされるファイルが 1あります"), "", "(Nested_Depth 1)"},
        // Four ZIPs in each of five levels: the 4^4 of the fourth level are not looked into.
        {"a nested bomb, at the depth limit", "bomb.zip", none, 256,
         QStringLiteral("　スキップされるファイルが 256あります"), "",
         "past the limit (Nested_Depth 3)"},
        {"members that only hold an archive's bytes, or look like one, are no archives",
         "not-archives.zip", [](Settings& s) { s[LZH].exe = true; }, 0, kPassed, "",
         "ok notes.txt\nok zeros.dat\nok pk.txt"},
        {"archives inside that are sound", "sound-inside.zip", none, 0, kPassed, "",
         "ok sound.lzh\nok more.zip"},
        {"nesting off: the archive's own members alone", "damaged-lzh-in.zip",
         [](Settings& s) { s.nested.depth = 0; }, 0, kPassed, "", "ok disk1/game.lzh"},
    };
    const Settings base = settings;
    for (const Row& row : rows) {
        settings = base;
        row.set(settings);
        const Checked c = check(fixture(row.file));
        EXPECT_EQ(c.code, row.code) << row.name;
        EXPECT_EQ(c.resultLine, row.resultLine) << row.name;
        EXPECT_EQ(c.member, QString::fromUtf8(row.member)) << row.name;
        EXPECT_TRUE(c.readable.contains(QString::fromUtf8(row.inReport)))
            << row.name << "\n"
            << c.readable.toStdString();
    }
}

// A bomb whose levels all may be looked into ends at the bytes it may decode inside: a warning,
// and the rest not decoded.
TEST_F(NestedCheck, ANestedBombEndsAtTheBytesLimit) {
    settings.nested.depth = 9;
    settings.nested.megabytes = 2;
    for (int16_t count : {1, 8}) {
        threads(count);
        const Checked c = check(fixture("bomb.zip"));
        EXPECT_GT(c.code, 0) << count;
        EXPECT_TRUE(c.resultLine.startsWith(u"　スキップされるファイルが ")) << count;
        EXPECT_TRUE(
            c.readable.contains(u"MiB were decoded inside archives, the limit (Nested_Bytes)"_qs))
            << c.readable.toStdString();
    }
}

// One thread and eight give the same verdict, line and report, the first failure in archive
// order deciding. (The bytes and members limits are shared by the threads: which members pass
// them may follow the order they are decoded in; the test above holds them to a warning.)
TEST_F(NestedCheck, OneThreadAndEightAgree) {
    settings[LZH].exe = true;
    for (const char* name :
         {"damaged-lzh-in.zip", "damaged-zip-in.lzh", "three-deep.zip", "sfx-in.zip",
          "wrong-extension.zip", "bomb.zip", "limits.zip", "quine.zip"}) {
        threads(1);
        const Checked one = check(fixture(name));
        threads(8);
        const Checked eight = check(fixture(name));
        EXPECT_EQ(one, eight) << name;
    }
}

// An inner archive beyond what is kept on the heap goes to a memory file, which has no name: the
// worker killed while it holds one (the hook acts as the kill, right after the bytes went there)
// leaves no file in the temporary folder, in /dev/shm or beside the archive.
TEST_F(NestedCheck, AWorkerKilledInTheDescentLeavesNoFile) {
    QTemporaryDir tmp, folder;
    const QString archive = folder.filePath(QStringLiteral("large-inner.zip"));
    ASSERT_TRUE(QFile::copy(fixture("large-inner.zip"), archive));
    const auto shm = [] { return QDir(QStringLiteral("/dev/shm")).entryList(QDir::AllEntries); };
    const QStringList shmBefore = shm();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", tmp.path().toUtf8().constData(), 1);
        setMemoryFileHook([](int) { raise(SIGKILL); });
        check(archive);
        _exit(0); // the descent never kept the archive in a memory file
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the inner archive never went to a memory file";
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("large-inner.zip")});
    EXPECT_EQ(shm(), shmBefore);
    // Not killed, the same archive passes: its inner archive was read back from the memory file.
    EXPECT_EQ(check(archive).code, 0);
}

} // namespace
