// tessarine-check end to end: the built program, the real archiver libraries of the build tree,
// committed archives (fixtures/make-fixtures.sh), a settings file of the test's own.
#include "check/cli/progress_line.h"
#include "check/worker_sandbox.h"
#include "check_fixture.h"
#include "report_reader.h"
#include "tests/support/file_names.h"
#include "tests/support/stored_lzh.h"
#include "util/file_system.h"
#include "util/path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace lines;

const QString kAllDone = QStringLiteral("全て終了しました");
// bad.zip has a changed byte inside its deflated data: UNZIP.DLL reports 0x8014.
const QString kBadData = QStringLiteral("　ファイルのハフマンコードが壊れています");

struct Output {
    int exitCode = -1;
    QStringList lines; // standard output
    QByteArray bytes;  // the same, as it came
    QString errors;    // standard error
};

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* lib : {"UNZIP.DLL", "UNLHA.DLL", "UNARJ.DLL"})
            ASSERT_TRUE(QFileInfo::exists(archiverDir() + u'/' + QString::fromLatin1(lib)))
                << lib << " is not built";
        for (const char* name :
             {"good.zip", "bad.zip", "good.lzh", "good.arj", "not-an-archive.zip"}) {
            ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/tests/check/fixtures/") + name,
                                    path(QString::fromLatin1(name))));
        }
        writeSettings({});
    }

    QString path(const QString& name) const { return dir.path() + u'/' + name; }
    QString header(const QString& name) const {
        return QStringLiteral("[ ") + Path_Short(path(name)) + QStringLiteral(" ]");
    }

    // The settings store: ZIP on as well (its default is off); more keys as given.
    void writeSettings(const QStringList& keys) {
        QFile ini(path(QStringLiteral("TESSAR.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Tessarine Win16]\nZip=True\n");
        for (const QString& key : keys)
            ini.write(encodeFileName(key) + '\n'); // a folder key keeps its name's bytes
    }

    // Runs the built program, or `program` (a copy of it elsewhere).
    // `input`: what standard input reads.
    Output run(QStringList args, bool withSettings = true, const QString& program = {},
               const QByteArray& input = {}) {
        if (withSettings) args = QStringList{"--settings", path("TESSAR.INI")} + args;
        // QProcess would hand the arguments over as UTF-8 and lose a name that is not: the child
        // runs the program with each argument's own bytes.
        std::vector<QByteArray> bytes{
            encodeFileName(program.isEmpty() ? buildDir() + u"/bin/tessarine-check"_qs : program)};
        for (const QString& arg : args)
            bytes.push_back(encodeFileName(arg));
        std::vector<char*> argv;
        for (QByteArray& arg : bytes)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        QProcess process;
        process.setChildProcessModifier([&argv] {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        });
        process.start(QString::fromUtf8(bytes[0]), {});
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        Output out;
        out.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        const QByteArray text = process.readAllStandardOutput();
        EXPECT_EQ(QString::fromUtf8(text).toUtf8(), text) << "standard output is valid UTF-8";
        out.bytes = text;
        out.lines = QString::fromUtf8(text).split(u'\n');
        EXPECT_EQ(out.lines.takeLast(), QString()) << "every line ends with a newline";
        out.errors = QString::fromUtf8(process.readAllStandardError());
        return out;
    }

    // Standard error holds the summary line alone: the counts, then the time.
    static void expectSummary(const Output& out, const char* counts) {
        const QRegularExpression summary(QStringLiteral("^tessarine-check: ") +
                                         QString::fromUtf8(counts) +
                                         QStringLiteral(" in [0-9]+\\.[0-9]{2} s\n$"));
        EXPECT_TRUE(summary.match(out.errors).hasMatch()) << out.errors.toStdString();
    }

    QTemporaryDir dir;
};

TEST_F(CliTest, ChecksArchivesWithTheRealLibraries) {
    struct Row {
        const char* name;
        QStringList args; // after the settings option; names are in the test's folder
        QStringList lines;
        int exitCode;
        const char* counts; // of the summary line
    };
    const Row rows[] = {
        {"sound ZIP",
         {"good.zip"},
         {"[good.zip]", kZipCheck, kPassed, kAllDone},
         0,
         "1 checked, 1 passed, 0 failed, 0 moved"},
        {"sound LZH, ARJ at depth 2",
         {"--depth", "2", "good.lzh", "good.arj"},
         {"[good.lzh]", kLzhCheck, kLzhFinal, kPassed, "[good.arj]", kArjCheck, kArjFinal, kPassed,
          kAllDone},
         0,
         "2 checked, 2 passed, 0 failed, 0 moved"},
        {"damaged ZIP",
         {"bad.zip"},
         {"[bad.zip]", kZipCheck, kBadData, kAllDone},
         1,
         "1 checked, 0 passed, 1 failed, 0 moved"},
        {"damaged ZIP passes depth 0 (its structure is sound)",
         {"--depth", "0", "bad.zip"},
         {"[bad.zip]", kZipCheck, kPassed, kAllDone},
         0,
         "1 checked, 1 passed, 0 failed, 0 moved"},
        {"not a ZIP at depth 0",
         {"--depth", "0", "not-an-archive.zip"},
         {"[not-an-archive.zip]", kZipCheck, kQuickFailed, kAllDone},
         1,
         "1 checked, 0 passed, 1 failed, 0 moved"},
        {"one failure fails the run, in one worker or three",
         {"--jobs", "1", "good.zip", "not-an-archive.zip", "good.arj"},
         {"[good.zip]", kZipCheck, kPassed, "[not-an-archive.zip]", kZipCheck,
          "　指定されたファイルはこの圧縮形式ではありません", "[good.arj]", kArjCheck, kPassed,
          kAllDone},
         1,
         "3 checked, 2 passed, 1 failed, 0 moved"},
        {"one failure fails the run, in one worker or three",
         {"--jobs", "3", "--limit", "0", "good.zip", "not-an-archive.zip", "good.arj"},
         {"[good.zip]", kZipCheck, kPassed, "[not-an-archive.zip]", kZipCheck,
          "　指定されたファイルはこの圧縮形式ではありません", "[good.arj]", kArjCheck, kPassed,
          kAllDone},
         1,
         "3 checked, 2 passed, 1 failed, 0 moved"},
        {"a path named twice is checked once",
         {"good.arj", "good.arj"},
         {"[good.arj]", kArjCheck, kPassed, kAllDone},
         0,
         "1 checked, 1 passed, 0 failed, 0 moved"},
        {"not a check target",
         {"TESSAR.INI"},
         {"[TESSAR.INI]", kNotTarget, kAllDone},
         1,
         "1 checked, 0 passed, 1 failed, 0 moved"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList args;
        for (const QString& arg : row.args)
            args << (QFileInfo::exists(path(arg)) ? path(arg) : arg);
        QStringList expected;
        for (const QString& line : row.lines) {
            const bool isHeader = line.startsWith(u'[') && line.endsWith(u']');
            expected << (isHeader ? header(line.mid(1, line.size() - 2)) : line);
        }
        const Output out = run(args);
        EXPECT_EQ(out.lines, expected);
        EXPECT_EQ(out.exitCode, row.exitCode);
        expectSummary(out, row.counts);
    }
}

TEST_F(CliTest, FolderStandsForItsFilesUnderThePattern) {
    ASSERT_TRUE(QFile::rename(path("good.zip"), path("Good.ZIP")));
    const Output out = run({"--depth", "0", dir.path()});
    // LZH and ARJ (on by default) and ZIP (on in this store), in name order (case-blind):
    // not-an-archive.zip is listed by its name, TESSAR.INI is not.
    EXPECT_EQ(
        out.lines,
        (QStringList{header("bad.zip"), kZipCheck, kPassed, header("good.arj"), kArjCheck, kPassed,
                     header("good.lzh"), kLzhCheck, kPassed, header("Good.ZIP"), kZipCheck, kPassed,
                     header("not-an-archive.zip"), kZipCheck, kQuickFailed, kAllDone}));
    EXPECT_EQ(out.exitCode, 1);

    // The ZIPs are left out, and counted: the run is not all passed.
    writeSettings({"Zip=False"});
    const Output withoutZip = run({"--depth", "0", dir.path()});
    EXPECT_EQ(withoutZip.lines, (QStringList{header("good.arj"), kArjCheck, kPassed,
                                             header("good.lzh"), kLzhCheck, kPassed, kAllDone}));
    EXPECT_EQ(withoutZip.exitCode, 3);
    EXPECT_TRUE(withoutZip.errors.contains(
        u"3 files left out of the folders and the list, their format switched off (zip)"_qs))
        << withoutZip.errors.toStdString();
}

TEST_F(CliTest, RelocatesAtDepthTwoAsTheSettingsSay) {
    const QString out = path("out");
    ASSERT_TRUE(QDir().mkdir(out));
    writeSettings({"Dir_Out_Yuko=True", "Move 0=True", "Dir_Out=" + out + "/"});
    const Output result = run({"--depth", "2", path("bad.zip")});
    EXPECT_EQ(result.lines,
              (QStringList{header("bad.zip"), kZipCheck, kBadData, kMoving, kAllDone}));
    EXPECT_EQ(result.exitCode, 1) << "a moved archive is still a damaged one";
    expectSummary(result, "1 checked, 0 passed, 1 failed, 1 moved");
    EXPECT_FALSE(QFileInfo::exists(path("bad.zip")));
    EXPECT_TRUE(QFileInfo::exists(out + "/bad.zip"));
}

// Every name of the table, in a folder and named on the command line: the right verdict, the
// bytes unchanged on disk, the \xNN form in the log. Failed archives go to an output folder whose
// own name is Shift-JIS, named in the settings store by its bytes.
TEST_F(CliTest, EveryNameWhateverItsBytes) {
    const ByteNamedDir names;
    ASSERT_TRUE(names.isValid());
    const QString good = names.makeFolder("good"), bad = names.makeFolder("bad");
    const QString out = names.makeFolder(kShiftJisFolder);
    ASSERT_FALSE(out.isEmpty());
    const QByteArray fixtures = encodeFileName(sourceDir() + u"/tests/check/fixtures/"_qs);
    const std::vector<NamedBytes> rows = sortedFileNameTable();
    const std::optional<QByteArray> goodZip = readWholeFile(decodeFileName(fixtures + "good.zip"));
    const std::optional<QByteArray> badZip = readWholeFile(decodeFileName(fixtures + "bad.zip"));
    ASSERT_TRUE(goodZip && badZip);
    for (const NamedBytes& row : rows) {
        ASSERT_FALSE(names.makeFile("good/" + row.bytes + ".zip", *goodZip).isEmpty());
        ASSERT_FALSE(names.makeFile("bad/" + row.bytes + ".zip", *badZip).isEmpty());
    }
    // How the log shows an archive of the table in a folder.
    const auto shown = [](const QString& folder, const NamedBytes& row) {
        return u"[ "_qs + Path_Short(displayName(folder) + u'/' + row.shown + u".zip"_qs) +
               u" ]"_qs;
    };
    const QString zipFinal = QStringLiteral("　ＺＩＰ最終検査中です");
    writeSettings({"Dir_Out_Yuko=True", "Move 0=True", "Dir_Out=" + out});

    // The folders at depth 2: the sound ones pass, the damaged ones are moved out.
    QStringList expected;
    for (const NamedBytes& row : rows)
        expected << shown(good, row) << kZipCheck << zipFinal << kPassed;
    for (const NamedBytes& row : rows)
        expected << shown(bad, row) << kZipCheck << kBadData << kMoving;
    const Output folders = run({"--depth", "2", good, bad});
    EXPECT_EQ(folders.lines, expected << kAllDone);
    EXPECT_EQ(folders.exitCode, 1) << "a moved archive is still a damaged one";
    const auto n = qsizetype(rows.size());
    expectSummary(folders, QStringLiteral("%1 checked, %2 passed, %2 failed, %2 moved")
                               .arg(2 * n)
                               .arg(n)
                               .toUtf8()
                               .constData());
    for (const NamedBytes& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(readWholeFile(good + u'/' + decodeFileName(row.bytes + ".zip")), goodZip);
        EXPECT_FALSE(names.exists("bad/" + row.bytes + ".zip"));
        EXPECT_TRUE(names.exists(kShiftJisFolder + '/' + row.bytes + ".zip"));
    }

    // Named on the command line, at depth 1: the moved damaged ones fail the run.
    QStringList args{"--depth", "1"};
    expected.clear();
    for (const NamedBytes& row : rows) {
        args << good + u'/' + decodeFileName(row.bytes + ".zip");
        args << out + u'/' + decodeFileName(row.bytes + ".zip");
        expected << shown(good, row) << kZipCheck << kPassed;
        expected << shown(out, row) << kZipCheck << kBadData;
    }
    const Output named = run(args);
    EXPECT_EQ(named.lines, expected << kAllDone);
    EXPECT_EQ(named.exitCode, 1);
}

// A file that cannot be opened is not left out: it gets its line and fails the run. A link that
// loops cannot be opened even by root; a file without read permission by anyone else.
// A name is shown, never obeyed: its newlines cannot forge a verdict on a line of its own, its
// escape sequences reach the terminal as text. Both archives are sound; each header is one line.
TEST_F(CliTest, ANameCannotForgeALineOrCommandTheTerminal) {
    const QString forged = path(u"x\n　この圧縮ファイルは正常です\n.lzh"_qs);
    const QString escapes = path(u"\x1B[2J\x1B]0;t\x07.lzh"_qs);
    for (const QString& name : {forged, escapes})
        ASSERT_TRUE(QFile::copy(path(u"good.lzh"_qs), name));
    const Output out = run({"--verbose", forged, escapes});
    const QString shownForged =
        Path_Short(dir.path() + u"/x\\x0A　この圧縮ファイルは正常です\\x0A.lzh"_qs);
    const QString shownEscapes = Path_Short(dir.path() + u"/\\x1B[2J\\x1B]0;t\\x07.lzh"_qs);
    QStringList expected{u"[ "_qs + shownForged + u" ]"_qs, kLzhCheck, kPassed};
    for (qsizetype i = 3; i < out.lines.size() && out.lines[i].startsWith(u"　　"_qs); ++i)
        expected << out.lines[i]; // the library's report of the members
    expected << u"[ "_qs + shownEscapes + u" ]"_qs << kLzhCheck << kPassed;
    ASSERT_GE(out.lines.size(), expected.size());
    EXPECT_EQ(out.lines.mid(0, expected.size()), expected);
    EXPECT_EQ(out.lines.count(kPassed), 2) << "no forged verdict";
    EXPECT_FALSE(out.lines.join(u'\n').contains(QChar(0x1B)));
    EXPECT_EQ(out.exitCode, 0);
}

TEST_F(CliTest, AFileThatCannotBeOpenedFails) {
    const QString cannotOpen = QStringLiteral("　ファイルを開く事が出来ません");
    ASSERT_EQ(::symlink("loop.zip", QFile::encodeName(path("loop.zip")).constData()), 0);
    const Output loop = run({path("loop.zip")});
    EXPECT_EQ(loop.lines, (QStringList{header("loop.zip"), kZipCheck, cannotOpen, kAllDone}));
    EXPECT_EQ(loop.exitCode, 1);
    if (::geteuid() == 0) {
        std::printf("file without read permission left out: running as root\n");
        return;
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path("good.zip")).constData(), 0), 0);
    const Output out = run({path("good.zip")});
    EXPECT_EQ(out.lines, (QStringList{header("good.zip"), kZipCheck, cannotOpen, kAllDone}));
    EXPECT_EQ(out.exitCode, 1);
}

TEST_F(CliTest, UsageErrorsExitTwoWithAReason) {
    struct Row {
        const char* name;
        QStringList args;
        const char* reason;
    };
    const Row rows[] = {
        {"no archive", {}, "no archive given"},
        {"depth out of range", {"--depth", "3", "good.zip"}, "--depth takes 0, 1 or 2"},
        {"depth without value", {"--depth"}, "Missing value after '--depth'"},
        {"unknown option", {"--fast", "good.zip"}, "Unknown option 'fast'"},
        {"unknown short option", {"-x", "good.zip"}, "Unknown option 'x'"},
        {"value given to a switch", {"--verbose=yes", "good.zip"}, "Unexpected value after"},
        {"bad value after =", {"--format=xml", "good.zip"}, "--format takes text, tsv or json"},
        {"missing file", {"missing.zip"}, "cannot read"},
        {"not a regular file", {"fifo.zip"}, "cannot read"},
        {"no workers", {"--jobs", "0", "good.zip"}, "--jobs takes a number from 1, not 0"},
        {"jobs not a number", {"--jobs", "all", "good.zip"}, "--jobs takes a number from 1"},
        {"limit below 0", {"--limit", "-1", "good.zip"}, "--limit takes seconds from 0, not -1"},
        {"missing settings file",
         {"--settings", "missing.ini", "good.zip"},
         "cannot read the settings file"},
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.zip")).constData(), 0644), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList args;
        for (const QString& arg : row.args)
            args << (arg.endsWith(".zip") || arg.endsWith(".ini") ? path(arg) : arg);
        const Output out = run(args);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_TRUE(out.lines.isEmpty()) << "nothing is checked";
        EXPECT_TRUE(out.errors.contains(QString::fromUtf8(row.reason))) << out.errors.toStdString();
    }
}

// An installation whose worker program is missing, or is there but cannot be run, checks
// nothing: the reason names the file, where every archive would fail as if its library had died.
TEST_F(CliTest, AWorkerThatIsMissingOrCannotRunIsAnErrorNamingIt) {
    const QString lib = path(u"tree/lib/tessarine"_qs);
    ASSERT_TRUE(QDir().mkpath(path(u"tree/bin"_qs)) && QDir().mkpath(lib));
    const QString program = path(u"tree/bin/tessarine-check"_qs);
    ASSERT_TRUE(QFile::copy(buildDir() + u"/bin/tessarine-check"_qs, program));
    for (const char* name : {"UNZIP.DLL", "UNLHA.DLL", "UNARJ.DLL"})
        ASSERT_TRUE(QFile::link(archiverDir() + u'/' + QString::fromLatin1(name),
                                lib + u'/' + QString::fromLatin1(name)));
    const QString worker = QFileInfo(lib).canonicalFilePath() + u"/tessarine-worker"_qs;
    const struct {
        const char* name;
        std::function<bool()> install;
        int exitCode;
        const char* reason; // nothing: the run goes on
    } rows[] = {
        {"missing", [] { return true; }, 2, "tessarine-check: the worker program is missing: "},
        {"not executable",
         [&] {
             QFile file(worker);
             return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0;
         },
         2, "tessarine-check: cannot run the worker program: "},
        {"the real one",
         [&] { return QFile::link(buildDir() + u"/lib/tessarine/tessarine-worker"_qs, worker); }, 0,
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(worker);
        ASSERT_TRUE(row.install());
        const Output out = run({path(u"good.zip"_qs)}, true, program);
        EXPECT_EQ(out.exitCode, row.exitCode) << out.errors.toStdString();
        if (row.reason) {
            EXPECT_TRUE(out.lines.isEmpty()) << "nothing is checked";
            EXPECT_EQ(out.errors, QString::fromUtf8(row.reason) + worker + u'\n');
        } else {
            EXPECT_EQ(out.lines,
                      (QStringList{header(u"good.zip"_qs), kZipCheck, kPassed, kAllDone}));
        }
    }
}

// --verbose: under each result line the library's report, indented: the members it tested, with
// their Shift-JIS names in UTF-8, and for a failure which member failed and why.
TEST_F(CliTest, VerbosePrintsTheLibrariesReportsUnderTheResultLines) {
    ASSERT_TRUE(QFile::copy(sourceDir() + u"/tests/archivers/unlha/fixtures/sjis_name_l2.lzh"_qs,
                            path(u"sjis.lzh"_qs)));
    const Output out = run({"--verbose", "--jobs", "2", path("sjis.lzh"), path("bad.zip")});
    ASSERT_EQ(out.lines.size(), 9) << out.lines.join(u'\n').toStdString();
    EXPECT_EQ(out.lines.mid(0, 4), (QStringList{header(u"sjis.lzh"_qs), kLzhCheck, kPassed,
                                                u"　　ok ソフト/表.TXT"_qs}));
    EXPECT_EQ(out.lines.mid(4, 3), (QStringList{header(u"bad.zip"_qs), kZipCheck, kBadData}));
    EXPECT_TRUE(out.lines[7].startsWith(u"　　0x8014: member \"text.txt\": "_qs))
        << out.lines[7].toStdString();
    EXPECT_EQ(out.lines[8], kAllDone);
    EXPECT_EQ(out.exitCode, 1);
    // First, how the workers are confined, or that they are not.
    EXPECT_TRUE(out.errors.startsWith(u"tessarine-check: "_qs +
                                      confinementText(offeredConfinement()) + u'\n'))
        << out.errors.toStdString();
    setenv("TESSARINE_SANDBOX_WITHOUT", "landlock seccomp", 1);
    const Output unconfined = run({"--verbose", path("sjis.lzh")});
    unsetenv("TESSARINE_SANDBOX_WITHOUT");
    EXPECT_TRUE(
        unconfined.errors.startsWith(u"tessarine-check: workers not confined: the kernel "
                                     "offers neither Landlock nor a system-call filter\n"_qs))
        << unconfined.errors.toStdString();
    EXPECT_EQ(unconfined.lines.mid(0, 4), out.lines.mid(0, 4));

    // Without it the log is the window's, and standard error the summary alone.
    const Output plain = run({path("sjis.lzh")});
    EXPECT_EQ(plain.lines, (QStringList{header(u"sjis.lzh"_qs), kLzhCheck, kPassed, kAllDone}));
    expectSummary(plain, "1 checked, 1 passed, 0 failed, 0 moved");
}

// Ctrl-C stops the run as 検査中断 does: the archive being checked finishes, no other is begun,
// the summary counts the ones left unchecked, --output still writes its report, and the program
// ends by the signal. A reader that closes standard output (as `| head -1` does) stops it the
// same way, and the program then ends by SIGPIPE.
TEST_F(CliTest, CtrlCOrAClosedOutputStopsTheRunAndCountsWhatIsLeftUnchecked) {
    // Many archives and one worker: the run is far from its end when the first line comes.
    constexpr int kArchives = 2000;
    const QString many = path(QStringLiteral("many"));
    ASSERT_TRUE(QDir().mkpath(many));
    for (int i = 0; i < kArchives; ++i) {
        const QByteArray link =
            encodeFileName(many + QStringLiteral("/%1.lzh").arg(i, 4, 10, QChar(u'0')));
        ASSERT_EQ(::link(encodeFileName(path("good.lzh")).constData(), link.constData()), 0);
    }
    const QString program = buildDir() + u"/bin/tessarine-check"_qs;
    const QString report = path("stopped.jsonl");
    // A report goes to a file: the log on standard output is the same.
    const QStringList args{"--settings", path("TESSAR.INI"), "--jobs", "1", "--format",
                           "json",       "--output",         report,   many};
    const struct {
        const char* name;
        bool ctrlC; // else the log goes to `head -1`, which quits after its first line
    } rows[] = {{"Ctrl-C", true}, {"standard output closed", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess process;
        if (row.ctrlC) {
            process.start(program, args);
            ASSERT_TRUE(process.waitForReadyRead(30000));
            ::kill(pid_t(process.processId()), SIGINT);
        } else {
            // The shell gives the status of tessarine-check: 128 + the signal that ended it.
            process.start(QStringLiteral("bash"),
                          QStringList{"-c",
                                      "\"$0\" \"$@\" | head -1 >/dev/null; exit ${PIPESTATUS[0]}",
                                      program} +
                              args);
        }
        ASSERT_TRUE(process.waitForFinished(60000));
        if (row.ctrlC) {
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "it ends by the signal";
        } else {
            EXPECT_EQ(process.exitCode(), 128 + SIGPIPE) << "it ends by SIGPIPE";
        }
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        const QRegularExpressionMatch summary =
            QRegularExpression(
                QStringLiteral("^tessarine-check: ([0-9]+) checked, \\1 passed, 0 "
                               "failed, 0 moved, ([0-9]+) unchecked in [0-9.]+ s\n$"))
                .match(errors);
        ASSERT_TRUE(summary.hasMatch()) << errors.toStdString();
        const int checked = summary.captured(1).toInt(), unchecked = summary.captured(2).toInt();
        EXPECT_EQ(checked + unchecked, kArchives);
        EXPECT_GT(unchecked, 0);
        if (row.ctrlC) {
            const QStringList lines =
                QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("中断しました"));
            EXPECT_EQ(lines.count(kPassed), checked);
        }

        // The report is whole: the archives checked, then those left unchecked.
        const std::optional<QByteArray> written = readWholeFile(report);
        ASSERT_TRUE(written) << "the report is written before the program ends by the signal";
        const auto rows = report_reader::readReport(*written, ReportFormat::Json);
        ASSERT_TRUE(rows && rows->size() == size_t(kArchives));
        for (int i = 0; i < kArchives; ++i)
            ASSERT_EQ((*rows)[size_t(i)].verdict,
                      i < checked ? ArchiveVerdict::Passed : ArchiveVerdict::Unchecked)
                << i;
        ASSERT_TRUE(QFile::remove(report));
    }
}

// A list on a pipe is checked as its writer writes it: the run reads ahead of what it checks only
// the few names it needs and those at hand, never waiting for more to look further down the list.
TEST_F(CliTest, AListOnAPipeIsCheckedWithoutWaitingForTheRest) {
    // The first archive, the one its worker holds next, and the two read ahead of them.
    constexpr int kNames = 6, kFirst = 4;
    QByteArray first, rest;
    for (int i = 0; i < kNames; ++i) {
        const QString copy = path(QStringLiteral("p%1.zip").arg(i));
        ASSERT_TRUE(QFile::copy(path("good.zip"), copy));
        (i < kFirst ? first : rest) += encodeFileName(copy) + '\n';
    }
    QProcess process;
    process.start(buildDir() + u"/bin/tessarine-check"_qs,
                  {"--settings", path("TESSAR.INI"), "--jobs", "1", "--files-from", "-"});
    ASSERT_TRUE(process.waitForStarted());
    process.write(first);
    ASSERT_TRUE(process.waitForBytesWritten(30000));
    ASSERT_TRUE(process.waitForReadyRead(30000)) << "nothing checked with " << kFirst << " names";
    process.write(rest);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString log = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(log.count(kPassed), kNames) << log.toStdString();
}

// More workers than a few a core are not started: the run says how many check at once.
TEST_F(CliTest, JobsAreCappedAtFourACore) {
    const Output out = run({"--jobs", "100000", path("good.zip")});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.lines, (QStringList{header(u"good.zip"_qs), kZipCheck, kPassed, kAllDone}));
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    const QString capped = QStringLiteral("tessarine-check: 100000 workers are more than 4 a core: "
                                          "%1 check at once\n")
                               .arg(4 * CPU_COUNT(&cores));
    EXPECT_TRUE(out.errors.startsWith(capped)) << out.errors.toStdString();
}

// --output never destroys: a FIFO or a device is written, not replaced; one of the run's archives
// (by its name or through a link), or a file in the folder a run at depth 2 moves failed archives
// to, is refused before anything is checked.
TEST_F(CliTest, OutputNeverDestroysWhatIsThere) {
    const QString fifo = path("report.fifo");
    ASSERT_EQ(::mkfifo(encodeFileName(fifo).constData(), 0600), 0);
    QByteArray fromFifo;
    for (const QString& device : {fifo, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(device.toStdString());
        struct stat before {
        }, after{};
        ASSERT_EQ(::stat(encodeFileName(device).constData(), &before), 0);
        std::thread reader;
        if (device == fifo) reader = std::thread([&] { fromFifo = *readWholeFile(fifo); });
        const Output out = run({"--format", "tsv", "--output", device, path("good.zip")});
        if (reader.joinable()) reader.join();
        EXPECT_EQ(out.exitCode, 0) << out.errors.toStdString();
        ASSERT_EQ(::stat(encodeFileName(device).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "still what it was";
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_TRUE(fromFifo.startsWith("path\tformat\t")) << fromFifo.toStdString();
    EXPECT_EQ(fromFifo.count('\n'), 2);

    const QString out = path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QFile::link(path("good.lzh"), path("link.lzh")));
    const struct {
        const char* name;
        QString output;
        QStringList settings;
        const char* reason;
        QStringList paths; // the run's; empty: good.zip, bad.zip, good.lzh
    } refused[] = {
        {"an archive of the run",
         path("good.lzh"),
         {},
         "tessarine-check: --output would write over an archive of the run: ",
         {}},
        {"a link to one",
         path("link.lzh"),
         {},
         "tessarine-check: --output would write over an archive of the run: ",
         {}},
        {"an archive a folder of the run lists",
         path("good.arj"),
         {},
         "tessarine-check: --output would write over an archive of the run: ",
         {dir.path()}},
        {"the output folder of a moving run",
         out + u"/report.tsv"_qs,
         {"Dir_Out_Yuko=True", "Move 0=True", "Dir_Out=" + out},
         "tessarine-check: --output is in the output folder failed archives are moved to: ",
         {}},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        writeSettings(row.settings);
        const auto before = readWholeFile(path("good.lzh"));
        const QStringList paths =
            row.paths.isEmpty() ? QStringList{path("good.zip"), path("bad.zip"), path("good.lzh")}
                                : row.paths;
        const Output result = run(QStringList{"--depth", "2", "--output", row.output} + paths);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.lines.isEmpty()) << "nothing is checked";
        EXPECT_EQ(result.errors, QString::fromUtf8(row.reason) + row.output + u'\n');
        EXPECT_EQ(readWholeFile(path("good.lzh")), before);
        EXPECT_TRUE(QFileInfo::exists(path("bad.zip"))) << "nothing is moved";
    }
}

// --format tsv and json over damaged archives with awkward names, at depth 2 with relocation: one
// line per archive in list order that a strict reader reads back, the path as its bytes, where a
// moved one went, which member failed; the same report from one worker as from three, the
// seconds aside.
TEST_F(CliTest, ReportsForScriptsReadBackToTheArchives) {
    const ByteNamedDir names;
    ASSERT_TRUE(names.isValid());
    const QString in = names.makeFolder("in"), out = names.makeFolder("out");
    const std::optional<QByteArray> badZip = readWholeFile(path("bad.zip"));
    ASSERT_TRUE(badZip);
    const QByteArray awkward[] = {"tab\tname",   "new\nline",    "quote\"",
                                  "back\\slash", "sjis\x83\x5C", "caf\xE9"};
    // The first one's name is taken in the output folder: it goes there as _1.
    ASSERT_TRUE(QFile::copy(path("good.zip"), in + u"/good.zip"_qs));
    writeSettings({"Dir_Out_Yuko=True", "Move 0=True", "Dir_Out=" + out});
    std::vector<QString> listed; // the folder's files in list order
    for (const QByteArray& name : awkward)
        listed.push_back(in + u'/' + decodeFileName(name + ".zip"));
    listed.push_back(in + u"/good.zip"_qs);
    std::sort(listed.begin(), listed.end());

    // A run over fresh archives: the one before moved the damaged ones out.
    const auto freshRun = [&](const char* format, const char* jobs) {
        for (const QByteArray& name : awkward) {
            names.makeFile("in/" + name + ".zip", *badZip);
            ::unlink((encodeFileName(out) + '/' + name + ".zip").constData());
            ::unlink((encodeFileName(out) + '/' + name + "_1.zip").constData());
        }
        names.makeFile("out/" + awkward[0] + ".zip", "taken");
        return run({"--depth", "2", "--format", QString::fromLatin1(format), "--jobs",
                    QString::fromLatin1(jobs), in});
    };
    for (const auto& [format, option] :
         {std::pair{ReportFormat::Tsv, "tsv"}, std::pair{ReportFormat::Json, "json"}}) {
        SCOPED_TRACE(option);
        const Output result = freshRun(option, "3");
        EXPECT_EQ(result.exitCode, 1);
        expectSummary(result, "7 checked, 1 passed, 6 failed, 6 moved");
        const auto report = report_reader::readReport(result.bytes, format);
        ASSERT_TRUE(report) << result.bytes.toStdString();
        ASSERT_EQ(report->size(), listed.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            const ArchiveResult& r = (*report)[i];
            SCOPED_TRACE(displayName(r.path).toStdString());
            EXPECT_EQ(r.path, listed[i]);
            EXPECT_EQ(r.format, ZIP);
            EXPECT_EQ(r.depth, 2);
            ASSERT_TRUE(r.seconds.has_value());
            if (r.path.endsWith(u"good.zip"_qs)) {
                EXPECT_EQ(r.verdict, ArchiveVerdict::Passed);
                EXPECT_EQ(r.result, kPassed.mid(1));
                EXPECT_EQ(r.movedTo, QString());
                continue;
            }
            EXPECT_EQ(r.verdict, ArchiveVerdict::Failed);
            EXPECT_EQ(r.code, int16_t(0x8014));
            EXPECT_EQ(r.result, kBadData.mid(1));
            EXPECT_EQ(r.member, u"text.txt"_qs);
            EXPECT_FALSE(r.reason.isEmpty());
            const QString name = Name_Get(r.path);
            const QString expected =
                name.startsWith(u"tab"_qs) ? out + u"/tab\tname_1.zip"_qs : out + u'/' + name;
            EXPECT_EQ(r.movedTo, expected);
            EXPECT_TRUE(isFile(r.movedTo));
        }
        // One worker gives the same report.
        const Output serial = freshRun(option, "1");
        auto again = report_reader::readReport(serial.bytes, format);
        ASSERT_TRUE(again);
        // Fresh copies: their modification times differ too.
        const auto comparable = [](std::vector<ArchiveResult> results) {
            for (ArchiveResult& r : results)
                r.modifiedNs.reset();
            return report_reader::withoutTimes(results);
        };
        EXPECT_TRUE(comparable(*report) == comparable(*again));
    }
}

// --output: the report goes to the file, the log to standard output as without it; a file that
// cannot be written is a usage error, and an existing one is left whole.
TEST_F(CliTest, OutputTakesTheReportWhileTheLogGoesToStandardOutput) {
    const Output log = run({path("good.zip"), path("bad.zip")});
    const QString file = path("report.jsonl");
    const Output both =
        run({"--format", "json", "--output", file, path("good.zip"), path("bad.zip")});
    EXPECT_EQ(both.lines, log.lines);
    EXPECT_EQ(both.exitCode, 1);
    const std::optional<QByteArray> written = readWholeFile(file);
    ASSERT_TRUE(written);
    const auto report = report_reader::readReport(*written, ReportFormat::Json);
    ASSERT_TRUE(report && report->size() == 2) << written->toStdString();
    EXPECT_EQ((*report)[1].member, u"text.txt"_qs);

    const Output text = run({"--output", path("log.txt"), path("good.zip")});
    EXPECT_EQ(readWholeFile(path("log.txt")), text.bytes) << "text: the file holds the log";

    const Output cannot =
        run({"--format", "tsv", "--output", path("missing/r.tsv"), path("good.zip")});
    EXPECT_EQ(cannot.exitCode, 2);
    EXPECT_TRUE(cannot.errors.contains(u"cannot write"_qs)) << cannot.errors.toStdString();
}

// --formats overrides the settings' switches for the run: a ZIP that the settings switch off is
// checked with "all"; without it the summary says how many were not checked and names the option.
// With CAB.DLL, --formats all checks cabinets, whole or damaged, by the library's verdicts, and a
// cabinet behind a program as a CAB self-extractor.
TEST_F(CliTest, FormatsAllChecksCabinetsAndTheirSelfExtractors) {
    const QString cabs = sourceDir() + u"/tests/archivers/cab/fixtures/"_qs;
    for (const char* name : {"stored.cab", "mszip.cab"})
        ASSERT_TRUE(QFile::copy(cabs + QString::fromLatin1(name), path(QString::fromLatin1(name))));
    std::optional<QByteArray> cab = readWholeFile(path(u"mszip.cab"_qs));
    ASSERT_TRUE(cab.has_value());
    QByteArray damaged = *cab;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x10); // inside a data block
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    };
    write(u"damaged.cab"_qs, damaged);
    // A program of 1000 bytes whose MS-DOS header tells its size, the cabinet behind it.
    QByteArray program(1000, 'p');
    program[0] = 'M', program[1] = 'Z', program[2] = char(1000 % 512), program[4] = 2;
    program[0x18] = 0x1C;
    write(u"setup.exe"_qs, program + *cab);
    writeSettings({"Cab_Exe=True"});

    const Output out = run({"--formats", "all", "--format", "tsv", path(u"stored.cab"_qs),
                            path(u"mszip.cab"_qs), path(u"damaged.cab"_qs), path(u"setup.exe"_qs)});
    EXPECT_EQ(out.exitCode, 1) << out.errors.toStdString();
    const auto rows = report_reader::readReport(out.bytes, ReportFormat::Tsv);
    ASSERT_TRUE(rows && rows->size() == 4) << out.bytes.toStdString();
    const ArchiveVerdict expected[] = {ArchiveVerdict::Passed, ArchiveVerdict::Passed,
                                       ArchiveVerdict::Failed, ArchiveVerdict::Passed};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*rows)[i].verdict, expected[i]);
        EXPECT_EQ((*rows)[i].format, std::optional<Format>(CAB));
    }
    EXPECT_EQ((*rows)[2].code, std::optional<int16_t>(int16_t(0x800C)));
    EXPECT_EQ((*rows)[2].member, u"text.txt"_qs);
    EXPECT_TRUE((*rows)[2].reason.contains(u"checksum"_qs)) << (*rows)[2].reason.toStdString();

    // Without the CAB switches the cabinets are off, as any switched-off format is.
    const Output off = run({"--formats", "zip", path(u"mszip.cab"_qs)});
    EXPECT_EQ(off.exitCode, 3);
}

TEST_F(CliTest, FormatsAllChecksAZipTheSettingsSwitchOff) {
    writeSettings({"Zip=False"});
    const Output off = run({path("good.zip"), path("good.lzh")});
    EXPECT_EQ(off.lines, (QStringList{header("good.zip"), kNotTarget, header("good.lzh"), kLzhCheck,
                                      kPassed, kAllDone}));
    EXPECT_EQ(off.exitCode, 3) << "nothing failed, but not everything was checked";
    const QStringList summary = off.errors.split(u'\n');
    ASSERT_EQ(summary.size(), 3) << off.errors.toStdString();
    EXPECT_TRUE(QRegularExpression(u"^tessarine-check: 1 checked, 1 passed, 0 failed, 0 moved, 1 "
                                   "off in [0-9.]+ s$"_qs)
                    .match(summary[0])
                    .hasMatch())
        << summary[0].toStdString();
    EXPECT_EQ(summary[1], u"tessarine-check: 1 archive not checked, their format switched off "
                          "(zip): add it to --formats (--formats lzh,zip,arj,cab) or set Zip=True "
                          "in the settings file"_qs);
    // Its own verdict in both reports, neither passed nor failed: a filter for the damaged ones
    // finds none.
    for (const auto& [format, option] :
         {std::pair{ReportFormat::Tsv, "tsv"}, std::pair{ReportFormat::Json, "json"}}) {
        const Output report = run({"--format", QString::fromLatin1(option), path("good.zip")});
        EXPECT_EQ(report.exitCode, 3);
        const auto rows = report_reader::readReport(report.bytes, format);
        ASSERT_TRUE(rows && rows->size() == 1) << report.bytes.toStdString();
        EXPECT_EQ(rows->front().verdict, ArchiveVerdict::Off);
        EXPECT_EQ(rows->front().result, kNotTarget.mid(1));
        EXPECT_TRUE(report.errors.contains(u"nothing was checked"_qs))
            << report.errors.toStdString();
    }

    const Output all = run({"--formats", "all", path("good.zip"), path("good.lzh")});
    EXPECT_EQ(all.lines, (QStringList{header("good.zip"), kZipCheck, kPassed, header("good.lzh"),
                                      kLzhCheck, kPassed, kAllDone}));
    EXPECT_EQ(all.exitCode, 0);
    expectSummary(all, "2 checked, 2 passed, 0 failed, 0 moved");

    // A folder lists what the formats of the run take.
    const Output zipOnly = run({"--formats", "zip", "--depth", "0", dir.path()});
    EXPECT_EQ(zipOnly.lines.filter(u"[ "_qs).size(), 3) << zipOnly.lines.join(u'\n').toStdString();

    const Output unknown = run({"--formats", "zip,rar", path("good.zip")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.errors.contains(u"--formats takes lzh, lha, x, zip, arj"_qs));
}

// A tree of awkward names, walked by -r and listed by find: a folder's files in name order, then
// each of its folders; a link to a folder not followed (no loop), hidden files and files the
// pattern leaves out passed over, an unreadable folder reported and the run going on. The same
// names in a list, NUL-separated or one a line, give the same records.
TEST_F(CliTest, TreesAndListsGiveTheSameRecordsInTheSameOrder) {
    const ByteNamedDir names;
    ASSERT_TRUE(names.isValid());
    const std::optional<QByteArray> zip = readWholeFile(path("good.zip"));
    const std::optional<QByteArray> lzh = readWholeFile(path("good.lzh"));
    const std::optional<QByteArray> badZip = readWholeFile(path("bad.zip"));
    ASSERT_TRUE(zip && lzh && badZip);
    const QByteArray root = "tree";
    for (const QByteArray folder :
         {"tree", "tree/sub", "tree/sub/deeper", "tree/locked", "tree/\x83\x66\x81\x5B\x83\x5E"})
        ASSERT_FALSE(names.makeFolder(folder).isEmpty());
    // In the order the walk must find them (names case-blind).
    const QByteArray expected[] = {"tree/a\x01.lzh",
                                   "tree/b.lzh",
                                   "tree/B.ZIP",
                                   "tree/sub/caf\xE9.zip",
                                   "tree/sub/x.lzh",
                                   "tree/sub/deeper/d.lzh",
                                   "tree/\x83\x66\x81\x5B\x83\x5E/s.lzh"};
    for (const QByteArray& name : expected)
        ASSERT_FALSE(
            names.makeFile(name, name.toLower().endsWith("zip") ? *badZip : *lzh).isEmpty());
    const QByteArray newline = "tree/sub/new\nline.lzh"; // after caf\xE9.zip, before x.lzh
    ASSERT_FALSE(names.makeFile(newline, *lzh).isEmpty());
    for (const QByteArray leftOut : {"tree/notes.txt", "tree/.hidden.lzh", "tree/locked/e.lzh"})
        ASSERT_FALSE(names.makeFile(leftOut, *lzh).isEmpty());
    ASSERT_EQ(::symlink("..", (names.bytes() + "/tree/sub/up").constData()), 0);
    ASSERT_EQ(::chmod((names.bytes() + "/tree/locked").constData(), 0), 0);
    const bool root_user = ::geteuid() == 0;
    std::vector<QString> want;
    for (const QByteArray& name : expected) {
        want.push_back(decodeFileName(names.bytes() + '/' + name));
        if (name == "tree/sub/caf\xE9.zip")
            want.push_back(decodeFileName(names.bytes() + '/' + newline));
    }
    if (root_user)
        want.insert(want.begin() + 3, decodeFileName(names.bytes() + "/tree/locked/e.lzh"));
    const QString tree = decodeFileName(names.bytes() + '/' + root);
    const auto paths = [](const Output& out) {
        std::vector<QString> list;
        for (const ArchiveResult& r : report_reader::readReport(out.bytes, ReportFormat::Json)
                                          .value_or(std::vector<ArchiveResult>{}))
            list.push_back(r.path);
        return list;
    };

    const Output walked = run({"-r", "--format", "json", "--depth", "0", tree});
    EXPECT_EQ(paths(walked), want);
    EXPECT_EQ(walked.exitCode, root_user ? 0 : 2) << walked.errors.toStdString();
    if (!root_user) {
        EXPECT_TRUE(walked.errors.contains(u"cannot read the folder "_qs + tree + u"/locked"_qs))
            << walked.errors.toStdString();
    }

    // Without -r the folder is its own files.
    const Output flat = run({"--format", "json", "--depth", "0", tree});
    EXPECT_EQ(paths(flat), std::vector<QString>(want.begin(), want.begin() + 3));

    // What find lists: the folders, the link, the hidden and left-out files too, in its order.
    QProcess find;
    find.start(u"find"_qs, {tree, u"-print0"_qs});
    ASSERT_TRUE(find.waitForFinished(10000));
    const QByteArray found = find.readAllStandardOutput();
    const auto records = [](const Output& out) {
        return report_reader::withoutTimes(report_reader::readReport(out.bytes, ReportFormat::Json)
                                               .value_or(std::vector<ArchiveResult>{}));
    };
    // The tree's records, in the order of a list's names.
    const auto inListOrder = [&](const QByteArray& list, char separator) {
        std::vector<ArchiveResult> ordered;
        for (const QByteArray& name : list.split(separator))
            for (const ArchiveResult& r : records(walked))
                if (r.path == decodeFileName(name)) ordered.push_back(r);
        return ordered;
    };
    const Output listed =
        run({"-0", "--files-from", "-", "--format", "json", "--depth", "0"}, true, {}, found);
    EXPECT_EQ(records(listed).size(), want.size());
    EXPECT_TRUE(records(listed) == inListOrder(found, '\0')) << listed.bytes.toStdString();
    EXPECT_EQ(listed.exitCode, 0) << listed.errors.toStdString();

    // One a line, from a file: every name but the one with a newline.
    QByteArray lines = found;
    lines.replace(names.bytes() + '/' + newline + '\0', "");
    lines.replace('\0', '\n');
    ASSERT_TRUE(replaceFile(path("list.txt"), lines));
    const Output byLine =
        run({"--files-from", path("list.txt"), "--format", "json", "--depth", "0"});
    EXPECT_EQ(records(byLine).size(), want.size() - 1);
    EXPECT_TRUE(records(byLine) == inListOrder(lines, '\n')) << byLine.bytes.toStdString();
    ASSERT_EQ(::chmod((names.bytes() + "/tree/locked").constData(), 0755), 0);
}

// --known: an archive whose path, size and modification time are those of a passed record is
// not read again; its record is written as it was, marked known. A touched file, one replaced by
// an older one, a new one and a failed one are checked again. A report of either
// format serves, and a record taken as known serves the next run the same way.
TEST_F(CliTest, KnownReportsSkipWhatDidNotChange) {
    const QString tree = path("mirror");
    ASSERT_TRUE(QDir().mkpath(tree));
    for (const char* name : {"same.lzh", "touched.lzh", "replaced.lzh"})
        ASSERT_TRUE(QFile::copy(path("good.lzh"), tree + u'/' + QString::fromLatin1(name)));
    ASSERT_TRUE(QFile::copy(path("bad.zip"), tree + u"/bad.zip"_qs));
    for (const auto& [format, option] :
         {std::pair{ReportFormat::Tsv, "tsv"}, std::pair{ReportFormat::Json, "json"}}) {
        SCOPED_TRACE(option);
        const QString first = path(u"first."_qs + QString::fromLatin1(option));
        const Output firstRun =
            run({"-r", "--format", QString::fromLatin1(option), "-o", first, tree});
        EXPECT_EQ(firstRun.exitCode, 1);
        const auto before = report_reader::readReport(readWholeFile(first).value_or(""), format);
        ASSERT_TRUE(before && before->size() == 4);

        // Touched: one nanosecond later. Replaced: by other bytes of the same size, an older
        // file (a backup put back).
        struct stat st {};
        ASSERT_EQ(::stat(encodeFileName(tree + u"/touched.lzh"_qs).constData(), &st), 0);
        timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_nsec = (times[1].tv_nsec + 1) % 1'000'000'000;
        ASSERT_EQ(
            ::utimensat(AT_FDCWD, encodeFileName(tree + u"/touched.lzh"_qs).constData(), times, 0),
            0);
        ASSERT_EQ(::stat(encodeFileName(tree + u"/replaced.lzh"_qs).constData(), &st), 0);
        QByteArray other = readWholeFile(path("good.lzh")).value_or("");
        other[other.size() - 2] = char(other[other.size() - 2] ^ 1);
        ASSERT_TRUE(replaceFile(path("other.lzh"), other));
        timespec older[2] = {st.st_atim, st.st_mtim};
        older[1].tv_sec -= 1;
        ASSERT_EQ(::utimensat(AT_FDCWD, encodeFileName(path("other.lzh")).constData(), older, 0),
                  0);
        ASSERT_EQ(::rename(encodeFileName(path("other.lzh")).constData(),
                           encodeFileName(tree + u"/replaced.lzh"_qs).constData()),
                  0);
        ASSERT_TRUE(QFile::copy(path("good.lzh"), tree + u"/new.lzh"_qs));

        const Output again =
            run({"-r", "--format", QString::fromLatin1(option), "--known", first, tree});
        const auto after = report_reader::readReport(again.bytes, format);
        ASSERT_TRUE(after && after->size() == 5) << again.bytes.toStdString();
        std::vector<QString> known;
        for (const ArchiveResult& r : *after) {
            if (!r.known) continue;
            known.push_back(Name_Get(r.path));
            const auto was = std::find_if(before->begin(), before->end(),
                                          [&](const ArchiveResult& b) { return b.path == r.path; });
            ASSERT_NE(was, before->end());
            ArchiveResult asItWas = *was;
            asItWas.known = true;
            EXPECT_TRUE(r == asItWas) << "the record as it was, with the time of its check";
        }
        EXPECT_EQ(known, (std::vector<QString>{u"same.lzh"_qs}));
        EXPECT_TRUE(again.errors.contains(u" 1 known "_qs)) << again.errors.toStdString();
        EXPECT_EQ(again.exitCode, 1) << "the failed one failed again";

        // A resumed run's report serves the next one: the known record stays known.
        ASSERT_TRUE(replaceFile(path("second"), again.bytes));
        const Output third = run({"-r", "--format", "json", "--known", path("second"), tree});
        const auto thirdRows = report_reader::readReport(third.bytes, ReportFormat::Json);
        ASSERT_TRUE(thirdRows);
        int knownNow = 0;
        for (const ArchiveResult& r : *thirdRows)
            knownNow += r.known ? 1 : 0;
        EXPECT_EQ(knownNow, 4) << "all but the failed one";
        ASSERT_TRUE(QFile::remove(tree + u"/new.lzh"_qs));
    }
    const Output missing = run({"--known", path("nothing.jsonl"), tree});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.errors.contains(u"cannot read the report"_qs));
}

// The status line: on a terminal (a pseudo-terminal here) it is drawn and cleared before the
// summary; in a pipe never, unless --progress asks for it.
TEST_F(CliTest, TheStatusLineIsForTerminalsOnly) {
    const QByteArray program = encodeFileName(buildDir() + u"/bin/tessarine-check"_qs);
    const QByteArray settings = encodeFileName(path("TESSAR.INI"));
    const QByteArray archive = encodeFileName(path("good.lzh"));
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Standard output to nowhere: only standard error is the terminal's here.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        const char* argv[] = {program.constData(), "--settings",        settings.constData(),
                              archive.constData(), archive.constData(), nullptr};
        ::execv(argv[0], const_cast<char**>(argv));
        ::_exit(127);
    }
    QByteArray screen;
    char chunk[4096];
    for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;)
        screen.append(chunk, n);
    ::close(master);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen.toStdString();
    // "1 of 1 archives" once the walk that counts them is through, "1 archive" before.
    const qsizetype drawn = QString::fromLatin1(screen).indexOf(
        QRegularExpression(u"\r\x1B\\[K1 (of 1 archives|archive), 0 failed"_qs));
    const qsizetype cleared = screen.lastIndexOf("\r\x1B[K");
    const qsizetype summary = screen.indexOf("tessarine-check: 1 checked");
    EXPECT_GE(drawn, 0) << screen.toStdString();
    EXPECT_GT(cleared, drawn);
    EXPECT_GT(summary, cleared) << "cleared before the summary";

    EXPECT_FALSE(run({path("good.lzh")}).errors.contains(u"\x1B"_qs)) << "never in a pipe";
    EXPECT_TRUE(run({"--progress", path("good.lzh")}).errors.contains(u"\r\x1B[K1 "_qs));
    EXPECT_EQ(ProgressLine::text(1200, 5000, 3, 25e6, 2.0),
              u"1200 of 5000 archives, 3 failed, 12.5 MB/s, 7 s left"_qs);
    EXPECT_EQ(ProgressLine::text(10, std::nullopt, 0, 0, 0), u"10 archives, 0 failed"_qs);
    EXPECT_EQ(ProgressLine::text(1, std::nullopt, 1, 0, 0), u"1 archive, 1 failed"_qs);
}

TEST_F(CliTest, HelpDescribesTheOptionsAndExitStatus) {
    const Output out = run({"--help"}, false);
    EXPECT_EQ(out.exitCode, 0);
    const QString text = out.lines.join(u'\n');
    for (const char* word : {"--depth", "--jobs", "--limit", "--verbose", "--settings", "--format",
                             "--formats", "--output", "--version", "PATH", "Exit status",
                             "詳細検査", "path_bytes", "base64 -d", "moved_to"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
    for (const QString& line : std::as_const(out.lines))
        EXPECT_LE(line.toUtf8().size(), 3 * 100) << "wrapped: " << line.toStdString();
    EXPECT_EQ(run({"-h"}, false).bytes, out.bytes);

    const Output version = run({"--version"}, false);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(u"^tessarine-check [0-9]+\\.[0-9]+$"_qs)
                    .match(version.lines.join(u'\n'))
                    .hasMatch())
        << version.bytes.toStdString();
    EXPECT_EQ(run({"-V"}, false).bytes, version.bytes);
}

// Options as people type them: a value after "=" or joined to a short name, switches together,
// options after the paths, "--" before a path that starts with "-". Each row checks good.zip
// and bad.zip and must give the JSON report of the spelled-out form.
TEST_F(CliTest, OptionsAreReadTheGnuWay) {
    ASSERT_TRUE(QFile::copy(path("good.zip"), path("-good.zip")));
    const Output spelled = run({"--format", "json", "--jobs", "1", "--depth", "0", "--output",
                                path("r.jsonl"), path("good.zip"), path("bad.zip")});
    ASSERT_EQ(spelled.exitCode, 0) << spelled.errors.toStdString();
    const std::optional<QByteArray> expected = readWholeFile(path("r.jsonl"));
    ASSERT_TRUE(expected);
    const auto withoutTimes = [](const QByteArray& report) {
        const auto rows = report_reader::readReport(report, ReportFormat::Json);
        EXPECT_TRUE(rows) << report.toStdString();
        return report_reader::withoutTimes(rows.value_or(std::vector<ArchiveResult>{}));
    };
    const struct {
        const char* name;
        QStringList args;
    } rows[] = {
        {"after =", {"--format=json", "--jobs=1", "--depth=0", "--output=" + path("r.jsonl")}},
        {"short forms joined", {"--format=json", "-j1", "-d0", "-o" + path("r.jsonl")}},
        {"short forms apart", {"--format", "json", "-j", "1", "-d", "0", "-o", path("r.jsonl")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QFile::remove(path("r.jsonl")));
        const Output out = run(row.args + QStringList{path("good.zip"), path("bad.zip")});
        EXPECT_EQ(out.exitCode, 0) << out.errors.toStdString();
        EXPECT_EQ(out.lines, spelled.lines);
        const std::optional<QByteArray> written = readWholeFile(path("r.jsonl"));
        ASSERT_TRUE(written);
        EXPECT_EQ(withoutTimes(*written), withoutTimes(*expected));
    }
    // Options after the paths; -v and -d together.
    const Output after = run({path("bad.zip"), "-vd1"});
    EXPECT_EQ(after.exitCode, 1);
    EXPECT_TRUE(after.lines.join(u'\n').contains(u"0x8014"_qs)) << "the report of --verbose";
    // After "--" a name that starts with "-" is a path.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(buildDir() + u"/bin/tessarine-check"_qs,
                  {"--settings", path("TESSAR.INI"), "--", "-good.zip"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).contains(kPassed));
}

// With --nested, a sound ZIP whose inner LZH has a damaged member fails: the log's result line
// and the reports' member give the path down to it, at 詳細検査 the outer archive alone moves;
// without it, the ZIP passes as before.
TEST_F(CliTest, NestedFindsTheDamageInsideAndNamesItsPath) {
    ASSERT_TRUE(QFile::copy(sourceDir() + u"/tests/check/fixtures/nested/damaged-lzh-in.zip"_qs,
                            path(u"disk.zip"_qs)));
    const QString crc = QStringLiteral("　格納ファイルのチェックサムが合っていません");
    const Output off = run({path(u"disk.zip"_qs)});
    EXPECT_EQ(off.lines, (QStringList{header(u"disk.zip"_qs), kZipCheck, kPassed, kAllDone}));
    const Output on = run({"--nested", path(u"disk.zip"_qs)});
    EXPECT_EQ(on.exitCode, 1);
    EXPECT_EQ(on.lines, (QStringList{header(u"disk.zip"_qs), kZipCheck,
                                     u"　"_qs + Path_Short(path(u"disk.zip"_qs)) +
                                         u" -> disk1/game.lzh -> MAIN.EXE"_qs + crc,
                                     kAllDone}));
    for (const auto& [format, option] :
         {std::pair{ReportFormat::Tsv, "tsv"}, std::pair{ReportFormat::Json, "json"}}) {
        SCOPED_TRACE(option);
        const Output out =
            run({"--nested=2", "--format", QString::fromLatin1(option), path(u"disk.zip"_qs)});
        const auto report = report_reader::readReport(out.bytes, format);
        ASSERT_TRUE(report && report->size() == 1) << out.bytes.toStdString();
        EXPECT_EQ(report->front().verdict, ArchiveVerdict::Failed);
        EXPECT_EQ(report->front().code, int16_t(0x800C));
        EXPECT_EQ(report->front().member, u"disk1/game.lzh -> MAIN.EXE"_qs);
        EXPECT_TRUE(report->front().reason.startsWith(u"CRC-16 of the data is"_qs))
            << report->front().reason.toStdString();
    }
    const QString out = path(u"out"_qs);
    ASSERT_TRUE(QDir().mkdir(out));
    writeSettings({u"Dir_Out="_qs + out, u"Dir_Out_Yuko=True"_qs, u"Move 0=True"_qs});
    EXPECT_EQ(run({"--nested", "--depth", "2", path(u"disk.zip"_qs)}).exitCode, 1);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{u"disk.zip"_qs});
}

// --members on an LZH with two damaged members of four: json gives each member's fate in order,
// tsv a row per member after the archive's, and the code and reason stay the first failure's.
TEST_F(CliTest, MembersNamesEveryDamagedMember) {
    const stored_lzh::Bytes bytes = stored_lzh::archive(4, {1, 3});
    QFile two(path(u"two-damaged.lzh"_qs));
    ASSERT_TRUE(two.open(QIODevice::WriteOnly));
    two.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    two.close();

    const Output plain = run({"--format", "json", path(u"two-damaged.lzh"_qs)});
    const Output json = run({"--members", "--format", "json", path(u"two-damaged.lzh"_qs)});
    EXPECT_EQ(json.exitCode, 1);
    ASSERT_EQ(json.lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(json.lines[0].toUtf8()).object();
    const QJsonObject first = QJsonDocument::fromJson(plain.lines.value(0).toUtf8()).object();
    for (const char* key : {"code", "result", "member", "reason", "reason_id"})
        EXPECT_EQ(o[QLatin1StringView(key)], first[QLatin1StringView(key)]) << key;
    EXPECT_EQ(o["member"].toString(), u"b.txt"_qs);
    EXPECT_EQ(o["reason_id"].toString(), u"crc16-mismatch"_qs);
    QStringList fates;
    for (const QJsonValue m : o["members"].toArray())
        fates << m["name"].toString() + u' ' + m["fate"].toString();
    EXPECT_EQ(fates, (QStringList{u"a.txt sound"_qs, u"b.txt damaged"_qs, u"c.txt sound"_qs,
                                  u"d.txt damaged"_qs}));
    const QJsonObject d = o["members"].toArray()[3].toObject();
    EXPECT_EQ(d["code"].toInt(), -32756);
    EXPECT_EQ(d["reason_id"].toString(), u"crc16-mismatch"_qs);
    EXPECT_EQ(d["method"].toString(), u"-lh0-"_qs);
    EXPECT_EQ(d["size"].toInt(), 8);

    const Output tsv = run({"--members", "--format", "tsv", path(u"two-damaged.lzh"_qs)});
    ASSERT_EQ(tsv.lines.size(), 6) << tsv.bytes.toStdString();
    EXPECT_TRUE(tsv.lines[0].endsWith(
        u"\treason_id\trecord\tmember_packed\tmember_size\tmember_method"_qs));
    ReportReader reader(ReportFormat::Tsv);
    reader.read(tsv.lines[0].toUtf8());
    const QStringList columns = reader.columns();
    const auto cell = [&](int row, const char* column) {
        return tsv.lines[row].split(u'\t').value(columns.indexOf(QLatin1StringView(column)));
    };
    EXPECT_EQ(cell(1, "record"), u"archive"_qs);
    for (int row = 2; row < 6; ++row) {
        EXPECT_EQ(cell(row, "record"), u"member"_qs);
        EXPECT_EQ(cell(row, "path"), path(u"two-damaged.lzh"_qs));
    }
    EXPECT_EQ(cell(3, "member") + u' ' + cell(3, "verdict"), u"b.txt damaged"_qs);
    EXPECT_EQ(cell(5, "member") + u' ' + cell(5, "verdict"), u"d.txt damaged"_qs);

    const Output text = run({"--members", "--verbose", path(u"two-damaged.lzh"_qs)});
    for (const QString& damagedMember : {u"b.txt"_qs, u"d.txt"_qs}) {
        const QString line = u"　　damaged "_qs + damagedMember + u": CRC-16 of the data is 0x"_qs;
        EXPECT_TRUE(std::any_of(text.lines.begin(), text.lines.end(), [&](const QString& l) {
            return l.startsWith(line);
        })) << text.bytes.toStdString();
    }
    EXPECT_EQ(text.lines.filter(u"　　ok "_qs).size(), 2);
}

// The JSON report of a folder of awkwardly named damaged archives, read by jq with the byte rule
// of --help: every path it gives names one of the files, and each file is named once.
TEST_F(CliTest, JqGivesEveryPathBackByTheByteRule) {
    const QString jq = QStandardPaths::findExecutable(u"jq"_qs);
    ASSERT_FALSE(jq.isEmpty()) << "jq is a test dependency (scripts/install-deps.sh)";
    ByteNamedDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile bad(path(u"bad.zip"_qs));
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    const QByteArray damaged = bad.readAll();
    std::set<QByteArray> made;
    for (const QByteArray& name :
         {QByteArray("tab\there"), QByteArray("new\nline"), QByteArray("carriage\rreturn"),
          QByteArray("say \"hi\""), QByteArray("back\\x41slash"), QByteArray("del\x7F"),
          QByteArray("nel\xC2\x85"), QByteArray("ls\xE2\x80\xA8"),
          QByteArray("\xEF\xBB\xBF"
                     "bom"),
          QByteArray("rlo\xE2\x80\xAE"), QByteArray("caf\xE9"),
          QByteArray("\x83\x5C\x83\x74\x83\x67"), QByteArray("over\xC0\xAF"),
          QByteArray("sur\xED\xA0\x80")}) {
        ASSERT_FALSE(folder.makeFile(name + ".zip", damaged).isEmpty()) << name.toStdString();
        made.insert(folder.bytes() + '/' + name + ".zip");
    }
    const Output json = run({"--formats", "all", "--format", "json", folder.path()});
    EXPECT_EQ(json.exitCode, 1);
    QProcess process;
    process.start(jq, {u"-r"_qs, u"if .path_bytes then .path_bytes else (.path|@base64) end"_qs});
    process.write(json.bytes);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::set<QByteArray> named;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        const QByteArray bytes = QByteArray::fromBase64(line);
        EXPECT_EQ(::access(bytes.constData(), F_OK), 0) << line.toStdString();
        named.insert(bytes);
    }
    EXPECT_EQ(named, made);
}

} // namespace
