// The binding: Dll_Check over folders that hold the scripted libraries, some missing, some broken.
#include "check/archiver.h"
#include "scripted/scripted_archiver.h"
#include "tests/support/file_names.h"
#include "tests/support/paths.h"
#include "util/file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

// A folder with copies of the scripted libraries (a copy is a library of its own for the loader).
class Folder {
  public:
    // QFile::copy refuses to overwrite, so copying a name that is already in the folder fails
    // here. The ASSERT ends this function alone; the test goes on with whatever the folder holds.
    void copy(const QString& from, const QString& file) {
        ASSERT_TRUE(QFile::copy(from + u'/' + file, path() + u'/' + file)) << file.toStdString();
    }
    void write(const QString& file, const QByteArray& bytes) {
        QFile f(path() + u'/' + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString path() const { return dir_.path(); }

  private:
    // Deletes the folder with its contents when the Folder is destroyed.
    QTemporaryDir dir_;
};

// A scripted library opened for Archiver::load.
int openLibrary(const QString& file) {
    return ::open(QFile::encodeName(scriptedDir() + u'/' + file).constData(), O_RDONLY | O_CLOEXEC);
}

// One case of the table: `fill` prepares an empty folder, and both arrays are indexed by format in
// the order LZH, ZIP, ARJ, CAB. Entries left out of `problems` are null, which stands for no
// problem expected.
struct DllRow {
    const char* name;
    std::function<void(Folder&)> fill;
    std::array<bool, kFormatCount> available;
    // Why a file that is there was not loaded; none for a file that is not there.
    std::array<const char*, kFormatCount> problems{};
};

void copyAll(Folder& f) {
    for (const char* file : {"UNLHA.DLL", "UNZIP.DLL", "UNARJ.DLL", "CAB.DLL"})
        f.copy(scriptedDir(), QString::fromLatin1(file));
}

const DllRow kDllRows[] = {
    {"all four present", copyAll, {true, true, true, true}},
    {"only CAB.DLL",
     [](Folder& f) { f.copy(scriptedDir(), QStringLiteral("CAB.DLL")); },
     {false, false, false, true}},
    {"empty folder", [](Folder&) {}, {false, false, false, false}},
    {"only UNLHA.DLL",
     [](Folder& f) { f.copy(scriptedDir(), QStringLiteral("UNLHA.DLL")); },
     {true, false, false, false}},
    {"UNZIP.DLL is not a library",
     [](Folder& f) {
         // Starting from the full set shows that one broken file does not keep the other three
         // from loading. A run of 100 'x' bytes has no ELF magic, hence the loader's message
         // expected below.
         copyAll(f);
         ASSERT_TRUE(QFile::remove(f.path() + QStringLiteral("/UNZIP.DLL")));
         f.write(QStringLiteral("UNZIP.DLL"), QByteArray(100, 'x'));
     },
     {true, false, true, true},
     {nullptr, "invalid ELF header"}},
    {"UNZIP.DLL lacks its command symbol",
     [](Folder& f) {
         // UNARJ.DLL and CAB.DLL are not there at all, so they are unavailable without a problem
         // text, while the UNZIP.DLL that is there must give its reason.
         f.copy(scriptedDir(), QStringLiteral("UNLHA.DLL"));
         f.copy(scriptedNoCommandDir(), QStringLiteral("UNZIP.DLL"));
     },
     {true, false, false, false},
     {nullptr, "does not export UnZip"}},
    {"UNARJ.DLL is a folder",
     [](Folder& f) {
         // An entry of the right name exists, so this counts as a problem to report and not as a
         // missing library.
         f.copy(scriptedDir(), QStringLiteral("UNZIP.DLL"));
         ASSERT_TRUE(QDir(f.path()).mkdir(QStringLiteral("UNARJ.DLL")));
     },
     {false, true, false, false},
     {nullptr, nullptr, "is not a regular file"}},
    {"lower-case file name is another file",
     [](Folder& f) {
         // Folder::copy uses one name for both source and target, so the renaming copy is made
         // directly. No problem text is expected, since nothing called UNLHA.DLL exists.
         ASSERT_TRUE(QFile::copy(scriptedDir() + QStringLiteral("/UNLHA.DLL"),
                                 f.path() + QStringLiteral("/unlha.dll")));
     },
     {false, false, false, false}},
};

TEST(DllCheck, AvailabilityPerFolder) {
    for (const DllRow& row : kDllRows) {
        SCOPED_TRACE(row.name);
        // Declared before the archivers, so it is destroyed after them and the files stay in place
        // as long as the bindings exist.
        Folder folder;
        row.fill(folder);
        Settings settings;
        for (FormatRecord& r : settings.formats)
            r.available = true; // Dll_Check must set every flag itself
        Archivers archivers;
        Dll_Check(settings, archivers, folder.path());
        QStringList problems;
        for (int f = LZH; f <= CAB; ++f) {
            EXPECT_EQ(settings.formats[f].available, row.available[f]) << "format " << f;
            EXPECT_EQ(archivers[f].loaded(), row.available[f]) << "format " << f;
            // fromUtf8 of a null pointer gives a null QString, which compares equal to an empty
            // one: a row without a problem expects an empty loadProblem.
            EXPECT_EQ(settings.formats[f].loadProblem, QString::fromUtf8(row.problems[f]))
                << "format " << f;
            // Collects what libraryProblems must return: one "file: reason" entry per problem, in
            // format order, and an empty list when the row has none. A library that is merely
            // missing adds nothing.
            if (row.problems[f])
                problems << QString::fromLatin1(kArchiverNames[f].file) + u": "_qs +
                                QString::fromUtf8(row.problems[f]);
        }
        EXPECT_EQ(libraryProblems(settings), problems);
    }
}

TEST(DllCheck, ReadsVersionAndSwitchesOnBackgroundMode) {
    std::array<ScriptedArchiver, 4> libs{ScriptedArchiver(LZH), ScriptedArchiver(ZIP),
                                         ScriptedArchiver(ARJ), ScriptedArchiver(CAB)};
    // Clears the calls recorded so far, so that the comparison below sees just those made by
    // Dll_Check.
    for (auto& lib : libs)
        lib.reset();
    // Has to precede Dll_Check, which reads the version while binding. 250 stands apart from the
    // 101, 103 and 104 of the others, so a version stored under the wrong format would show.
    libs[ZIP].setVersion(250);
    Settings settings;
    Archivers archivers;
    Dll_Check(settings, archivers, scriptedDir());

    EXPECT_EQ(settings[LZH].version, 101);
    EXPECT_EQ(settings[ZIP].version, 250);
    EXPECT_EQ(settings[ARJ].version, 103);
    EXPECT_EQ(settings[CAB].version, 104);
    // The whole call list is compared, so an additional call or the reverse order fails as well.
    const QStringList expected{QStringLiteral("GetVersion"),
                               QStringLiteral("SetBackGroundMode -1")};
    for (Format f : {LZH, ZIP, ARJ, CAB})
        EXPECT_EQ(libs[f].calls(), expected) << "format " << f;
}

TEST(DllCheck, LibraryWithoutASymbolIsNeverCalled) {
    ScriptedArchiver broken(ZIP, scriptedNoCommandDir());
    broken.reset();
    Settings settings;
    Archivers archivers;
    Dll_Check(settings, archivers, scriptedNoCommandDir());
    EXPECT_FALSE(settings[ZIP].available);
    // Not even GetVersion may be called: the missing symbol has to be noticed before the first
    // call into the library.
    EXPECT_TRUE(broken.calls().isEmpty());
}

// SetThreads is our own and optional: found where a library has it, done without where not.
TEST(DllCheck, TheThreadBudgetReachesALibraryThatHasTheCall) {
    ScriptedArchiver lzh(LZH);
    lzh.reset();
    Archiver withCall;
    ASSERT_TRUE(withCall.load(openLibrary(QStringLiteral("UNLHA.DLL")), kArchiverNames[LZH]));
    // The 5 is read back through the scripted library's own record, which shows that it arrived
    // there and was not just accepted by the Archiver.
    EXPECT_TRUE(withCall.setThreads(5));
    EXPECT_EQ(lzh.threads(), 5);
    Archiver withoutCall;
    // Loading succeeds without the symbol; its absence shows in the false that setThreads returns.
    ASSERT_TRUE(withoutCall.load(openLibrary(QStringLiteral("CAB.DLL")), kArchiverNames[CAB]));
    EXPECT_FALSE(withoutCall.setThreads(5));

    Settings settings;
    Archivers built;
    Dll_Check(settings, built, archiverDir());
    for (Format f : {LZH, ZIP, ARJ, CAB}) {
        // Raises the budget and lowers it again, as both directions must be accepted.
        EXPECT_TRUE(built[f].setThreads(2)) << kArchiverNames[f].file;
        EXPECT_TRUE(built[f].setThreads(1)) << kArchiverNames[f].file;
    }
}

TEST(DllCheck, ArgumentsReachTheLibrary) {
    ScriptedArchiver zip(ZIP);
    zip.reset();
    // Blanks and non-ASCII characters have to arrive unchanged; the command line below carries the
    // path without quotes.
    const QString path = QStringLiteral("/data/名前 with blanks.zip");
    // Three different answers tell the calls apart: checkArchive with mode 0 gives 1, with mode 2
    // gives 7, and the command gives 3.
    zip.setAnswer(path, {1, 7, 3});
    Settings settings;
    Archivers archivers;
    Dll_Check(settings, archivers, scriptedDir());
    EXPECT_EQ(archivers[ZIP].checkArchive(path, 0), 1);
    EXPECT_EQ(archivers[ZIP].checkArchive(path, 2), 7);
    EXPECT_EQ(archivers[ZIP].command(QStringLiteral("-t ") + path), 3);
    // mid(2) skips the GetVersion and SetBackGroundMode calls that Dll_Check made while binding.
    EXPECT_EQ(zip.calls().mid(2), (QStringList{QStringLiteral("CheckArchive 0 ") + path,
                                               QStringLiteral("CheckArchive 2 ") + path,
                                               QStringLiteral("Command -t ") + path}));
}

TEST(DllCheck, BindsTheBuiltLibraries) {
    Settings settings;
    Archivers archivers;
    Dll_Check(settings, archivers, archiverDir());
    for (Format f : {LZH, ZIP, ARJ, CAB}) {
        EXPECT_TRUE(settings[f].available) << kArchiverNames[f].file;
        EXPECT_GT(settings[f].version, 0) << kArchiverNames[f].file;
        // An ASSERT, because getRunning below needs a bound library.
        ASSERT_TRUE(archivers[f].loaded()) << kArchiverNames[f].file;
        EXPECT_EQ(archivers[f].getRunning(), 0) << "idle outside a call";
    }
    EXPECT_EQ(settings[ZIP].version, 100);
    EXPECT_EQ(settings[CAB].version, 100);
}

// The libraries load from a folder whose name is not UTF-8 (a program unpacked into a Shift-JIS
// folder), and check an archive in such a folder by its bytes.
TEST(DllCheck, LoadsAndChecksInFoldersOfAnyName) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.makeFolder(kShiftJisFolder);
    for (Format f : {LZH, ZIP, ARJ}) {
        const QByteArray file(kArchiverNames[f].file);
        // The library is copied by reading and rewriting its bytes, since the target name is given
        // as raw bytes and not as text.
        const std::optional<QByteArray> library =
            readWholeFile(archiverDir() + u'/' + QString::fromLatin1(file));
        ASSERT_TRUE(library.has_value()) << file.constData();
        ASSERT_FALSE(dir.makeFile(kShiftJisFolder + '/' + file, *library).isEmpty());
    }
    Settings settings;
    Archivers archivers;
    Dll_Check(settings, archivers, folder);
    for (Format f : {LZH, ZIP, ARJ})
        EXPECT_TRUE(settings[f].available) << kArchiverNames[f].file;
    const std::optional<QByteArray> zip =
        readWholeFile(sourceDir() + u"/tests/check/fixtures/good.zip"_qs);
    ASSERT_TRUE(zip.has_value());
    // 0x83 cannot begin a UTF-8 character, so the file name is invalid as UTF-8 too, not just the
    // folder's. Its second byte, 0x5C, is a backslash in ASCII and must not be taken for a
    // separator.
    const QString archive = dir.makeFile(kShiftJisFolder + "/\x83\x5C.zip", *zip);
    EXPECT_EQ(archivers[ZIP].checkArchive(archive, 2), 1);
    EXPECT_EQ(archivers[ZIP].command(u"-t "_qs + archive), 0);
    // Decoding the name's bytes as plain UTF-8 puts replacement characters where they are invalid,
    // so the original bytes are lost. Paths must therefore be passed on in the form makeFile
    // returned.
    EXPECT_EQ(archivers[ZIP].checkArchive(QString::fromUtf8(encodeFileName(archive)), 2), 0)
        << "the lossy spelling names no file";
}

TEST(SysDirGet, ArchiverFolderBesideTheExecutable) {
    // cleanPath resolves the ".." in the text alone: /opt/x/bin/../lib becomes /opt/x/lib.
    const QString expected = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/../lib/tessarine"));
    EXPECT_EQ(SysDir_Get(), expected);
    EXPECT_TRUE(QDir::isAbsolutePath(SysDir_Get()));
    // File names are appended with a '/' of their own, as the tests above do with their folders.
    EXPECT_FALSE(SysDir_Get().endsWith(u'/'));
}

} // namespace
