// Arc_Check with the scripted libraries: which calls are made, the log lines in order, the
// verdict, and whether and where a failed archive is moved.
#include "archivers/common/result_codes.h"
#include "check/arc_check.h"
#include "check_fixture.h"
#include "util/path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace lines;

// One scenario: the input path and setup first, then everything Arc_Check must leave behind. The
// rows use designated initialisers, which C++ accepts only in declaration order, so moving a field
// here means reordering it in the rows that name it.
struct ArcRow {
    // Shown by SCOPED_TRACE on a failure, and also written as the contents of a real archive file,
    // so a moved archive can be told from the files already in "out".
    const char* name;
    // An absolute path names no file (the libraries are scripted); a relative one is made as a
    // real file under a temporary folder, which also holds the output folder "out".
    QString path;
    // Depth 0 asks the library only for CheckArchive 2, depth 1 runs the command, and depth 2 runs
    // the command, then CheckArchive 2 unless the library was busy or returned an error.
    // Relocation is expected at depth 2 alone.
    int16_t depth = 1;
    // Applied after the fixture's settings are fresh and Dir_Out is set, so a row states only what
    // differs from the defaults.
    std::function<void(Settings&)> settings = {};
    // The three numbers answer CheckArchive 0 (the probe), CheckArchive 2 (the quick or final
    // check) and the command, in that order. A probe accepts only 1, while 0 fails the second
    // check and 5 passes it. {0, 1, 3} is thus no self-extractor, a sound final check, and a
    // command that reports 3 skipped files.
    std::vector<std::pair<Format, ScriptedAnswer>> answers = {};
    // -1 means none. Otherwise the value indexes libs, and the expected calls of that library end
    // at GetRunning.
    int busy = -1; // the format whose library is busy
    // Expected lines; "%H" is the header of the row's path, "%P" the path, "%O" the out folder.
    QStringList lines;
    // 0 is expected for a passed archive, for one with skipped files only, and for a failed one
    // that was moved away; 1 for a failure that stays in place. It has no default member
    // initialiser, but a row that left it out would still get 0, so spell it out.
    int16_t verdict;
    // Indexed by Format from LZH to CAB. Lists a row leaves out are empty and are compared all the
    // same, so a call to the wrong library fails the row. In {{{}, {kRun, kCmdZip}}} the outer two
    // braces belong to std::array, the empty list is UNLHA's and the second is UNZIP's.
    std::array<QStringList, 4> calls = {}; // expected calls of UNLHA, UNZIP, UNARJ, CAB
    QStringList existing = {};             // files already in "out"
    // Written as "out/name", the same form as the keys of filesUnder.
    QString movedTo = {};                  // where the archive ends up, under the root; "" stays
};

// The text between "Command" and the path is the format's option setting; the row with the edited
// .ARJ option shows it replaced as a whole.
const QString kCmdLzh = QStringLiteral("Command t -+ -y1 -gm1 %P");
const QString kCmdZip = QStringLiteral("Command -t %P");
const QString kRun = QStringLiteral("GetRunning");
// The self-extractor probe, made for .EXE and .X before any check.
const QString kCheck0 = QStringLiteral("CheckArchive 0 %P");
// The same request serves as the whole check at depth 0 and as the final check at depth 2.
const QString kCheck2 = QStringLiteral("CheckArchive 2 %P");

// Turns on the main switch and all three kinds of failure: Move[0] is 異常, Move[1] 無効EXE and
// Move[2] 個数不足. Rows use it where the archive must stay for some other reason, or where only the
// target name matters.
void relocateAll(Settings& s) {
    s.Dir_Out_Yuko = true;
    s.Move = {true, true, true};
}

// Answers are often scripted for libraries that must not be asked. For SETUP.EXE the LZH probe
// says 0 and the ZIP probe 1, so ARJ's probe, which would also say 1, must not be called: its call
// list is empty and no ARJ line is logged.
const ArcRow kRows[] = {
    // Dispatch on the upper-cased extension.
    {.name = "lower-case .lzh is .LZH",
     .path = "/d/a.lzh",
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"%H", kLzhCheck, kPassed},
     .verdict = 0,
     .calls = {{{kRun, kCmdLzh}}}},
    {.name = "A.TAR.LZH is .LZH",
     .path = "/d/A.TAR.LZH",
     .answers = {{LZH, {0, 1, arc::returned(arc::kBrokenData)}}},
     .lines = {"%H", kLzhCheck, "　ファイルのハフマンコードが壊れています"},
     .verdict = 1,
     .calls = {{{kRun, kCmdLzh}}}},
    {.name = "no extension", .path = "/d/README", .lines = {"%H", kNotTarget}, .verdict = 1},
    {.name = "last dot in a folder name",
     .path = "/d.lzh/README",
     .lines = {"%H", kNotTarget},
     .verdict = 1},
    {.name = ".ZIP goes to UNZIP.DLL",
     .path = "/d/a.Zip",
     .answers = {{ZIP, {0, 1, 0}}},
     .lines = {"%H", kZipCheck, kPassed},
     .verdict = 0,
     .calls = {{{}, {kRun, kCmdZip}}}},
    {.name = ".ARJ with its edited option text",
     .path = "/d/a.arj",
     .settings = [](Settings& s) { s[ARJ].option = QStringLiteral("t -x"); },
     .answers = {{ARJ, {0, 1, 0}}},
     .lines = {"%H", kArjCheck, kPassed},
     .verdict = 0,
     .calls = {{{}, {}, {kRun, QStringLiteral("Command t -x %P")}}}},
    {.name = "ZIP switched off",
     .path = "/d/a.zip",
     .settings = [](Settings& s) { s[ZIP].enabled = false; },
     .lines = {"%H", kNotTarget},
     .verdict = 1},
    {.name = "ARJ library unavailable",
     .path = "/d/a.arj",
     .settings = [](Settings& s) { s[ARJ].available = false; },
     .lines = {"%H", kNotTarget},
     .verdict = 1},
    {.name = ".CAB goes to CAB.DLL",
     .path = "/d/a.cab",
     .answers = {{CAB, {0, 1, 0}}},
     .lines = {"%H", kCabCheck, kPassed},
     .verdict = 0,
     .calls = {{{}, {}, {}, {kRun, QStringLiteral("Command -t %P")}}}},
    {.name = ".CAB without CAB.DLL is no check target",
     .path = "/d/a.cab",
     .settings = [](Settings& s) { s[CAB].available = false; },
     .lines = {"%H", kNotTarget},
     .verdict = 1},
    {.name = ".LHA with its switch off",
     .path = "/d/a.lha",
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"%H", kNotTarget},
     .verdict = 1},
    {.name = ".LHA with its switch on",
     .path = "/d/a.lha",
     .settings = [](Settings& s) { s[LZH].lha = true; },
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"%H", kLzhCheck, kPassed},
     .verdict = 0,
     .calls = {{{kRun, kCmdLzh}}}},

    // Depths.
    {.name = "depth 0 passes without the command",
     .path = "/d/a.lzh",
     .depth = 0,
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"%H", kLzhCheck, kPassed},
     .verdict = 0,
     .calls = {{{kCheck2}}}},
    {.name = "depth 0 fails (-4)",
     .path = "/d/a.lzh",
     .depth = 0,
     .answers = {{LZH, {0, 0, 0}}},
     .lines = {"%H", kLzhCheck, kQuickFailed},
     .verdict = 1,
     .calls = {{{kCheck2}}}},
    {.name = "depth 2 runs the final check after 0",
     .path = "/d/a.arj",
     .depth = 2,
     .answers = {{ARJ, {0, 5, 0}}},
     .lines = {"%H", kArjCheck, kArjFinal, kPassed},
     .verdict = 0,
     .calls = {{{}, {}, {kRun, QStringLiteral("Command t -+ -y1 -hm1 %P"), kCheck2}}}},
    {.name = "depth 2 final check fails (-3)",
     .path = "/d/a.lzh",
     .depth = 2,
     .answers = {{LZH, {0, 0, 0}}},
     .lines = {"%H", kLzhCheck, kLzhFinal, kFinalFailed},
     .verdict = 1,
     .calls = {{{kRun, kCmdLzh, kCheck2}}}},
    {.name = "depth 2 final check after skipped files keeps the count",
     .path = "/d/a.lzh",
     .depth = 2,
     .answers = {{LZH, {0, 1, 3}}},
     .lines = {"%H", kLzhCheck, kLzhFinal, "　スキップされるファイルが 3あります"},
     .verdict = 0,
     .calls = {{{kRun, kCmdLzh, kCheck2}}}},
    {.name = "depth 2 no final check after a library error",
     .path = "/d/a.lzh",
     .depth = 2,
     .answers = {{LZH, {0, 1, arc::returned(arc::kMemberCrc)}}},
     .lines = {"%H", kLzhCheck, "　格納ファイルのチェックサムが合っていません"},
     .verdict = 1,
     .calls = {{{kRun, kCmdLzh}}}},
    {.name = "busy library: message, then 0x801F, no command, no final check",
     .path = "/d/a.lzh",
     .depth = 2,
     .answers = {{LZH, {0, 1, 0}}},
     .busy = LZH,
     .lines = {"%H", kLzhCheck, "(busy box) 現在UNLHA.DLLは使用中です", kBusy},
     .verdict = 1,
     .calls = {{{kRun}}}},
    {.name = "busy UNZIP.DLL at depth 1",
     .path = "/d/a.zip",
     .answers = {{ZIP, {0, 1, 0}}},
     .busy = ZIP,
     .lines = {"%H", kZipCheck, "(busy box) 現在UNZIP.DLLは使用中です", kBusy},
     .verdict = 1,
     .calls = {{{}, {kRun}}}},

    // Self-extractors and ".X".
    {.name = ".EXE with every probe off",
     .path = "/d/a.exe",
     .answers = {{LZH, {1, 1, 0}}},
     .lines = {"%H", kNotArchive},
     .verdict = 1},
    {.name = ".EXE recognised as ZIP after LZH",
     .path = "/d/SETUP.EXE",
     .settings = [](Settings& s) { s[LZH].exe = s[ZIP].exe = s[ARJ].exe = true; },
     .answers = {{LZH, {0, 1, 0}}, {ZIP, {1, 1, 0}}, {ARJ, {1, 1, 0}}},
     .lines = {"%H", kLzhProbe, kZipProbe, kZipCheck, kPassed},
     .verdict = 0,
     .calls = {{{kCheck0}, {kCheck0, kRun, kCmdZip}}}},
    {.name = ".EXE recognised by no probe (a probe answer of 2 is no)",
     .path = "/d/a.exe",
     .settings = [](Settings& s) { s[LZH].exe = s[ZIP].exe = s[ARJ].exe = true; },
     .answers = {{LZH, {2, 1, 0}}, {ZIP, {0, 1, 0}}, {ARJ, {-1, 1, 0}}},
     .lines = {"%H", kLzhProbe, kZipProbe, kArjProbe, kNotArchive},
     .verdict = 1,
     .calls = {{{kCheck0}, {kCheck0}, {kCheck0}}}},
    {.name = ".EXE probe skips a switched-off format",
     .path = "/d/a.exe",
     .depth = 0,
     .settings =
         [](Settings& s) {
             // LZH's probe switch is on and its scripted answer is 1, so only the cleared
             // `enabled` keeps it from claiming the file. ARJ is then the first to be asked.
             s[LZH].exe = s[ARJ].exe = true;
             s[LZH].enabled = false;
         },
     .answers = {{LZH, {1, 1, 0}}, {ARJ, {1, 1, 0}}},
     .lines = {"%H", kArjProbe, kArjCheck, kPassed},
     .verdict = 0,
     .calls = {{{}, {}, {kCheck0, kCheck2}}}},
    {.name = ".X with its switch on",
     .path = "/d/a.x",
     .settings = [](Settings& s) { s[LZH].x = true; },
     .answers = {{LZH, {1, 1, 0}}},
     .lines = {"%H", kLzhProbe, kLzhCheck, kPassed},
     .verdict = 0,
     .calls = {{{kCheck0, kRun, kCmdLzh}}}},
    {.name = ".X with its switch off (-2)",
     .path = "/d/a.x",
     .answers = {{LZH, {1, 1, 0}}},
     .lines = {"%H", kNotArchive},
     .verdict = 1},

    // The header line.
    {.name = "four parts shown whole",
     .path = "/A/B/E.LZH",
     .depth = 0,
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"[ /A/B/E.LZH ]", kLzhCheck, kPassed},
     .verdict = 0,
     .calls = {{{kCheck2}}}},
    {.name = "five parts lose the third",
     .path = "/A/B/C/E.LZH",
     .depth = 0,
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"[ /A/.../C/E.LZH ]", kLzhCheck, kPassed},
     .verdict = 0,
     .calls = {{{kCheck2}}}},
    {.name = "header keeps the path as listed",
     .path = "/Ｄ/名前/b.lzh",
     .depth = 0,
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"[ /Ｄ/名前/b.lzh ]", kLzhCheck, kPassed},
     .verdict = 0,
     .calls = {{{kCheck2}}}},

    // Relocation (depth 2), on real files.
    {.name = "異常: final check failure moved, verdict 0",
     .path = "src/A.LZH",
     .depth = 2,
     .settings = [](Settings& s) { s.Dir_Out_Yuko = s.Move[0] = true; },
     .answers = {{LZH, {0, 0, 0}}},
     .lines = {"%H", kLzhCheck, kLzhFinal, kFinalFailed, kMoving},
     .verdict = 0,
     .calls = {{{kRun, kCmdLzh, kCheck2}}},
     .movedTo = "out/A.LZH"},
    {.name = "異常: unknown extension moved",
     .path = "src/notes.txt",
     .depth = 2,
     .settings = [](Settings& s) { s.Dir_Out_Yuko = s.Move[0] = true; },
     .lines = {"%H", kNotTarget, kMoving},
     .verdict = 0,
     .movedTo = "out/notes.txt"},
    {.name = "異常: busy library moved",
     .path = "src/A.LZH",
     .depth = 2,
     .settings = [](Settings& s) { s.Dir_Out_Yuko = s.Move[0] = true; },
     .busy = LZH,
     .lines = {"%H", kLzhCheck, "(busy box) 現在UNLHA.DLLは使用中です", kBusy, kMoving},
     .verdict = 0,
     .calls = {{{kRun}}},
     .movedTo = "out/A.LZH"},
    {.name = "無効EXE on, 異常 off: unrecognised .EXE moved",
     .path = "src/A.EXE",
     .depth = 2,
     .settings =
         [](Settings& s) {
             // Move[0] stays off, which shows that Move[1] alone is enough for an .EXE no probe
             // recognised. The next row uses the same switch and shows that it does not cover a
             // failed final check.
             s.Dir_Out_Yuko = s.Move[1] = true;
             s[LZH].exe = true;
         },
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"%H", kLzhProbe, kNotArchive, kMoving},
     .verdict = 0,
     .calls = {{{kCheck0}}},
     .movedTo = "out/A.EXE"},
    {.name = "無効EXE on, 異常 off: final check failure stays",
     .path = "src/A.LZH",
     .depth = 2,
     .settings = [](Settings& s) { s.Dir_Out_Yuko = s.Move[1] = true; },
     .answers = {{LZH, {0, 0, 0}}},
     .lines = {"%H", kLzhCheck, kLzhFinal, kFinalFailed},
     .verdict = 1,
     .calls = {{{kRun, kCmdLzh, kCheck2}}}},
    {.name = "個数不足 on: skipped files moved",
     .path = "src/A.LZH",
     .depth = 2,
     .settings = [](Settings& s) { s.Dir_Out_Yuko = s.Move[2] = true; },
     .answers = {{LZH, {0, 1, 2}}},
     .lines = {"%H", kLzhCheck, kLzhFinal, "　スキップされるファイルが 2あります", kMoving},
     .verdict = 0,
     .calls = {{{kRun, kCmdLzh, kCheck2}}},
     .movedTo = "out/A.LZH"},
    {.name = "個数不足 off: skipped files stay, verdict 0",
     .path = "src/A.LZH",
     .depth = 2,
     .settings =
         [](Settings& s) {
             s.Dir_Out_Yuko = true;
             // The other two switches are on to show that neither of them picks up an archive
             // whose only trouble is skipped files.
             s.Move = {true, true, false};
         },
     .answers = {{LZH, {0, 1, 2}}},
     .lines = {"%H", kLzhCheck, kLzhFinal, "　スキップされるファイルが 2あります"},
     .verdict = 0,
     .calls = {{{kRun, kCmdLzh, kCheck2}}}},
    {.name = "a passed archive is never moved",
     .path = "src/A.LZH",
     .depth = 2,
     .settings = relocateAll,
     .answers = {{LZH, {0, 1, 0}}},
     .lines = {"%H", kLzhCheck, kLzhFinal, kPassed},
     .verdict = 0,
     .calls = {{{kRun, kCmdLzh, kCheck2}}}},
    {.name = "depth 1 never relocates",
     .path = "src/A.LZH",
     .depth = 1,
     .settings = relocateAll,
     .answers = {{LZH, {0, 1, arc::returned(arc::kMemberCrc)}}},
     .lines = {"%H", kLzhCheck, "　格納ファイルのチェックサムが合っていません"},
     .verdict = 1,
     .calls = {{{kRun, kCmdLzh}}}},
    {.name = "depth 0 never relocates",
     .path = "src/A.LZH",
     .depth = 0,
     .settings = relocateAll,
     .answers = {{LZH, {0, 0, 0}}},
     .lines = {"%H", kLzhCheck, kQuickFailed},
     .verdict = 1,
     .calls = {{{kCheck2}}}},
    {.name = "relocation switched off",
     .path = "src/A.LZH",
     .depth = 2,
     .settings =
         [](Settings& s) {
             relocateAll(s);
             // Has to follow relocateAll, which sets this switch. With all of Move still on, it
             // alone keeps the failed archive where it is.
             s.Dir_Out_Yuko = false;
         },
     .lines = {"%H", kLzhCheck, "　ファイルを開く事が出来ません"},
     .verdict = 1,
     .calls = {{{kRun, kCmdLzh}}}},
    {.name = "name clash: the next free name, and a line saying where",
     .path = "src/A.TAR.LZH",
     .depth = 2,
     .settings = relocateAll,
     .answers = {{LZH, {0, 0, 0}}},
     .lines = {"%H", kLzhCheck, kLzhFinal, kFinalFailed, kMoving,
               "　同名のファイルがあるため %O/A.TAR_2.LZH に移動しました"},
     .verdict = 0,
     .calls = {{{kRun, kCmdLzh, kCheck2}}},
     .existing = {"A.TAR.LZH", "A.TAR_1.LZH"},
     .movedTo = "out/A.TAR_2.LZH"},
    {.name = "name clash without an extension",
     .path = "src/README",
     .depth = 2,
     .settings = relocateAll,
     .lines = {"%H", kNotTarget, kMoving, "　同名のファイルがあるため %O/README_1 に移動しました"},
     .verdict = 0,
     .existing = {"README"},
     .movedTo = "out/README_1"},
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ArcCheckTable : public CheckFixture {};

// Files under a folder, by path relative to it, with their contents.
std::map<QString, QByteArray> filesUnder(const QString& root) {
    // A sorted map, so two snapshots compare with == whatever order the folders were listed in.
    std::map<QString, QByteArray> files;
    QDir dir(root);
    // Looks at these two folders only and does not descend, so a file left directly under the root
    // or in a deeper folder goes unnoticed.
    for (const QString& sub : {QStringLiteral("src"), QStringLiteral("out")}) {
        // Without QDir::Hidden a file renamed to a dot name would look lost.
        for (const QString& name : QDir(root + u'/' + sub).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(root + u'/' + sub + u'/' + name);
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return the map.
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files[sub + u'/' + name] = f.readAll();
        }
    }
    return files;
}

// A failed ASSERT here leaves only this function; the calling row goes on. The file is closed, and
// so flushed, when `f` goes out of scope, before filesUnder reads it back.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Each row gets a fresh fixture and temporary folder, is run through Arc_Check once, and is then
// compared by log, verdict, library calls and files on disk. EXPECT failures let the later rows
// run; an ASSERT that fails in this body ends the whole table.
TEST_F(ArcCheckTable, Rows) {
    for (const ArcRow& row : kRows) {
        SCOPED_TRACE(row.name);
        // GoogleTest calls SetUp once before this body and TearDown once after it. Ending the
        // current setup and starting another keeps the two paired, and keeps the settings, log
        // lines and recorded calls of one row out of the next.
        TearDown();
        SetUp();
        // Declared inside the loop so that the folder and its files are removed before the next
        // row.
        QTemporaryDir root;
        const QString out = root.path() + QStringLiteral("/out");
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("src")));
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("out")));
        // Set again for every row, since SetUp has just run and the folder is new.
        settings.Dir_Out = out;
        // A leading slash marks a scripted path that gets no file.
        const bool real = !row.path.startsWith(u'/');
        const QString path = real ? root.path() + u'/' + row.path : row.path;
        if (real) writeFile(path, row.name);
        for (const QString& name : row.existing)
            writeFile(out + u'/' + name, "already there");
        // Taken after the archive and the existing files are written and before Arc_Check can move
        // anything.
        const auto before = filesUnder(root.path());

        // Most rows leave this empty, and calling an empty std::function throws.
        if (row.settings) row.settings(settings);
        // Answers are registered under the full path, the same string Arc_Check is given below. A
        // row without answers relies on what the library does for an unknown path, as "relocation
        // switched off" does with its line about a file that cannot be opened.
        for (const auto& [format, answer] : row.answers)
            libs[format].setAnswer(path, answer);
        if (row.busy >= 0) libs[row.busy].setBusy(1);

        const int16_t verdict = Arc_Check(path, row.depth, context());

        QStringList expected;
        // A copy, because replace() edits in place and the row is const.
        for (QString line : row.lines) {
            // Path_Short builds the expected header here, so these rows cannot catch a mistake in
            // it. The rows under "The header line" spell the text out instead: /A/B/C/E.LZH has to
            // appear as /A/.../C/E.LZH.
            if (line == u"%H")
                line = QStringLiteral("[ ") + Path_Short(path) + QStringLiteral(" ]");
            expected << line.replace(QStringLiteral("%O"), out);
        }
        // Compares whole lists, so an extra, missing or reordered line fails.
        EXPECT_EQ(host.lines, expected);
        EXPECT_EQ(verdict, row.verdict);
        // Also visits the libraries a row does not mention. Order is checked within one library;
        // between libraries only the log lines show it.
        for (int f = LZH; f <= CAB; ++f) {
            QStringList calls;
            for (QString call : row.calls[f])
                calls << call.replace(QStringLiteral("%P"), path);
            EXPECT_EQ(libs[f].calls(), calls) << "library " << f;
        }

        // Nothing lost, nothing doubled: the same files, the archive at most renamed.
        auto after = before;
        if (!row.movedTo.isEmpty()) {
            // Takes the archive out under its old name and puts the same contents back under the
            // new one. For src/A.TAR.LZH the src entry goes, out/A.TAR_2.LZH appears with the
            // row's name as contents, and the two files in "out" keep theirs, so an overwritten
            // file would show.
            const auto node = after.extract(row.path);
            // A path that was not in the snapshot gives an empty node, and reading mapped() from
            // that is undefined.
            ASSERT_FALSE(node.empty());
            after[row.movedTo] = node.mapped();
        }
        // For rows with an absolute path both maps are empty, which also checks that nothing was
        // created in either folder.
        EXPECT_EQ(filesUnder(root.path()), after);
    }
}

} // namespace
