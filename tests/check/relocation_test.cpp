// Moving failed archives on real files: the decision table, the move within and across file
// systems, name clashes, and folders that refuse. No row may lose or duplicate a file.
#include "archivers/common/result_codes.h"
#include "check/relocation.h"
#include "check/safe_move.h"
#include "check_fixture.h"
#include "tests/app/read_only_folder.h"
#include "tests/support/file_names.h"
#include "util/file_system.h"
#include "util/path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lines;

TEST(RelocateDecide, ByCodeDepthAndSwitches) {
    struct Row {
        int16_t code;
        int16_t depth;
        bool on;
        std::array<bool, 3> move;
        bool relocate;
    };
    const int16_t busy = arc::returned(arc::kBusy);
    const Row rows[] = {
        {-3, 2, true, {true, false, false}, true},    {-3, 1, true, {true, true, true}, false},
        {-3, 0, true, {true, true, true}, false},     {-3, 2, false, {true, true, true}, false},
        {0, 2, true, {true, true, true}, false},      {-1, 2, true, {true, false, false}, true},
        {-4, 2, true, {true, false, false}, true},    {busy, 2, true, {true, false, false}, true},
        {-2, 2, true, {true, false, false}, false},   {-2, 2, true, {false, true, false}, true},
        {-3, 2, true, {false, true, true}, false},    {1, 2, true, {true, true, false}, false},
        {32767, 2, true, {false, false, true}, true},
    };
    for (const Row& row : rows) {
        Settings settings;
        settings.Dir_Out_Yuko = row.on;
        settings.Move = row.move;
        EXPECT_EQ(Relocate_Decide(row.code, row.depth, settings), row.relocate)
            << "code " << row.code << " depth " << row.depth;
    }
}

TEST(NumberedName, BeforeTheLastDot) {
    EXPECT_EQ(numberedName(QStringLiteral("A.LZH"), 0), QStringLiteral("A.LZH"));
    EXPECT_EQ(numberedName(QStringLiteral("A.LZH"), 1), QStringLiteral("A_1.LZH"));
    EXPECT_EQ(numberedName(QStringLiteral("A.TAR.LZH"), 12), QStringLiteral("A.TAR_12.LZH"));
    EXPECT_EQ(numberedName(QStringLiteral("README"), 2), QStringLiteral("README_2"));
    EXPECT_EQ(numberedName(QStringLiteral(".profile"), 1), QStringLiteral(".profile_1"));
}

// A source folder and an output folder, possibly on different file systems.
class Folders {
  public:
    explicit Folders(const QString& srcBase = QDir::tempPath(),
                     const QString& outBase = QDir::tempPath())
        : src_(srcBase + QStringLiteral("/relocation-src-XXXXXX")),
          out_(outBase + QStringLiteral("/relocation-out-XXXXXX")) {}
    bool valid() const { return src_.isValid() && out_.isValid(); }
    QString src() const { return src_.path(); }
    QString out() const { return out_.path(); }

    QString make(const QString& folder, const QString& name, const QByteArray& bytes) const {
        const QString path = folder + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Every file of both folders (hidden ones too: a temporary copy left behind is a fault).
    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> all;
        for (const QString& folder : {src(), out()}) {
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                QFile f(folder + u'/' + name);
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                all[f.fileName()] = f.readAll();
            }
        }
        return all;
    }

  private:
    QTemporaryDir src_, out_;
};

const QByteArray kArchive = "archive bytes \x00\x01\x02 and more";

std::map<QString, QByteArray> movedFrom(std::map<QString, QByteArray> files, const QString& from,
                                        const QString& to) {
    auto node = files.extract(from);
    EXPECT_FALSE(node.empty());
    files[to] = node.mapped();
    return files;
}

TEST(MoveWithoutReplacing, WithinOneFileSystem) {
    Folders f;
    const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
    ::chmod(QFile::encodeName(source).constData(), 0640);
    const auto before = f.files();

    for (const QString& folder : {f.out(), f.out() + u'/'}) {
        const MoveOutcome moved = moveWithoutReplacing(source, MoveFolder(folder));
        ASSERT_EQ(moved.status, MoveOutcome::Moved) << folder.toStdString();
        EXPECT_EQ(moved.destination, f.out() + QStringLiteral("/A.LZH"));
        EXPECT_EQ(f.files(), movedFrom(before, source, moved.destination));
        ASSERT_TRUE(QFile::rename(moved.destination, source)); // back for the next spelling
    }
}

TEST(MoveWithoutReplacing, NameClashTakesTheNextFreeName) {
    Folders f;
    const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
    f.make(f.out(), QStringLiteral("A.LZH"), "first");
    f.make(f.out(), QStringLiteral("A_1.LZH"), "second");
    const auto before = f.files();
    const MoveOutcome moved = moveWithoutReplacing(source, MoveFolder(f.out()));
    ASSERT_EQ(moved.status, MoveOutcome::Moved);
    EXPECT_EQ(moved.destination, f.out() + QStringLiteral("/A_2.LZH"));
    EXPECT_EQ(f.files(), movedFrom(before, source, moved.destination));
}

TEST(MoveWithoutReplacing, FailuresLeaveEverythingInPlace) {
    struct Row {
        const char* name;
        std::function<QString(const Folders&)> folder;
        bool removeSource;
    };
    const Row rows[] = {
        {"missing output folder", [](const Folders& f) { return f.out() + "/missing"; }, false},
        {"no output folder named", [](const Folders&) { return QString(); }, false},
        {"output folder is a file", [](const Folders& f) { return f.make(f.out(), "plain", "x"); },
         false},
        {"output folder is the source folder", [](const Folders& f) { return f.src(); }, false},
        {"source gone", [](const Folders& f) { return f.out(); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Folders f;
        const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
        const QString folder = row.folder(f);
        if (row.removeSource) QFile::remove(source);
        const auto before = f.files();
        EXPECT_EQ(moveWithoutReplacing(source, MoveFolder(folder)).status, MoveOutcome::CopyFailed);
        EXPECT_EQ(f.files(), before);
    }
}

TEST(MoveWithoutReplacing, ReadOnlyOutputFolder) {
    Folders f;
    const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
    const auto before = f.files();
    ReadOnlyFolder locked(f.out());
    if (!locked.holds()) GTEST_SKIP() << "this file system lets a read-only folder be written";
    EXPECT_EQ(moveWithoutReplacing(source, MoveFolder(f.out())).status, MoveOutcome::CopyFailed);
    EXPECT_EQ(f.files(), before);
}

TEST(MoveWithoutReplacing, UndeletableSourceKeepsOneCopy) {
    Folders f;
    const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
    const auto before = f.files();
    ReadOnlyFolder locked(f.src());
    if (!locked.holds()) GTEST_SKIP() << "this file system lets a read-only folder be changed";
    EXPECT_EQ(moveWithoutReplacing(source, MoveFolder(f.out())).status, MoveOutcome::DeleteFailed);
    EXPECT_EQ(f.files(), before) << "the copy in the output folder is taken back";
}

// /dev/shm is a tmpfs on most machines, the temporary folder often not.
bool otherFileSystem(const QString& a, const QString& b) {
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

class AcrossFileSystems : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!otherFileSystem(QStringLiteral("/dev/shm"), QDir::tempPath()))
            GTEST_SKIP() << "/dev/shm and " << QDir::tempPath().toStdString()
                         << " are one file system here: no cross-file-system move to test";
        folders.emplace(QStringLiteral("/dev/shm"), QDir::tempPath());
        ASSERT_TRUE(folders->valid());
    }
    std::optional<Folders> folders;
    Folders sameFileSystem;
};

TEST_F(AcrossFileSystems, CopiesThenDeletes) {
    const Folders& f = *folders;
    const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
    ::chmod(QFile::encodeName(source).constData(), 0604);
    f.make(f.out(), QStringLiteral("A.LZH"), "already there");
    const auto before = f.files();
    const MoveOutcome moved = moveWithoutReplacing(source, MoveFolder(f.out()));
    ASSERT_EQ(moved.status, MoveOutcome::Moved);
    EXPECT_EQ(moved.destination, f.out() + QStringLiteral("/A_1.LZH"));
    EXPECT_EQ(f.files(), movedFrom(before, source, moved.destination));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(moved.destination).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// A source that is no longer the file meant stays, with nothing left in the output folder:
// within one file system and across two, whether it was rewritten or another file took its name.
TEST_F(AcrossFileSystems, AFileThatIsNotTheOneMeantStays) {
    for (const Folders* f : {&*folders, &sameFileSystem}) {
        for (bool replace : {false, true}) {
            SCOPED_TRACE(f->src().toStdString() + (replace ? " replaced" : " rewritten"));
            const QString source = f->make(f->src(), QStringLiteral("A.LZH"), kArchive);
            const std::optional<FileIdentity> meant = identityOf(source);
            ASSERT_TRUE(meant);
            if (replace) {
                const QString other = f->make(f->src(), QStringLiteral("B.LZH"), "another");
                ASSERT_TRUE(QFile::remove(source) && QFile::rename(other, source));
            } else {
                f->make(f->src(), QStringLiteral("A.LZH"), "rewritten, longer than before it was");
            }
            const auto before = f->files();
            EXPECT_EQ(moveWithoutReplacing(source, MoveFolder(f->out()), &*meant).status,
                      MoveOutcome::Changed);
            EXPECT_EQ(f->files(), before);
            ASSERT_TRUE(QFile::remove(source));
        }
    }
}

TEST_F(AcrossFileSystems, UndeletableSourceKeepsOneCopy) {
    const Folders& f = *folders;
    const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
    const auto before = f.files();
    ReadOnlyFolder locked(f.src());
    if (!locked.holds()) GTEST_SKIP() << "/dev/shm lets a read-only folder be changed here";
    EXPECT_EQ(moveWithoutReplacing(source, MoveFolder(f.out())).status, MoveOutcome::DeleteFailed);
    EXPECT_EQ(f.files(), before);
}

// Relocate: the lines and the verdict for each outcome.
TEST(Relocate, LinesAndVerdict) {
    struct Row {
        const char* name;
        std::function<QString(const Folders&)> outFolder;
        bool lockSource;
        QStringList lines;
        int16_t verdict;
    };
    const Row rows[] = {
        {"moved", [](const Folders& f) { return f.out(); }, false, {kMoving}, 0},
        {"trailing slash", [](const Folders& f) { return f.out() + u'/'; }, false, {kMoving}, 0},
        {"missing output folder",
         [](const Folders& f) { return f.out() + "/missing/"; },
         false,
         {kMoving, kNotMoved},
         1},
        {"undeletable source",
         [](const Folders& f) { return f.out(); },
         true,
         {kMoving, kNotDeleted},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Folders f;
        const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
        Settings settings;
        settings.Dir_Out = row.outFolder(f);
        std::optional<ReadOnlyFolder> locked;
        if (row.lockSource) {
            locked.emplace(f.src());
            if (!locked->holds()) {
                std::printf("skipped row \"%s\": a read-only folder can be changed here\n",
                            row.name);
                continue;
            }
        }
        RecordingHost host;
        EXPECT_EQ(Relocate(source, 1, MoveFolder(settings.Dir_Out), host, identityOf(source)),
                  row.verdict);
        EXPECT_EQ(host.lines, row.lines);
        EXPECT_EQ(QFile::exists(source), row.verdict == 1);
    }
}

// Every name of the table moves by its bytes into an output folder whose own name is Shift-JIS,
// within one file system and across two; a taken name gives NAME_1, and its line reads \xNN.
TEST(Relocate, EveryNameWhateverItsBytes) {
    std::vector<QString> bases{QDir::tempPath()};
    if (otherFileSystem(QStringLiteral("/dev/shm"), QDir::tempPath()))
        bases.push_back(QStringLiteral("/dev/shm"));
    for (const QString& base : bases) {
        SCOPED_TRACE(base.toStdString());
        const ByteNamedDir from, to(base);
        ASSERT_TRUE(from.isValid() && to.isValid());
        Settings settings;
        settings.Dir_Out = to.makeFolder(kShiftJisFolder);
        for (const NamedBytes& row : fileNameTable()) {
            SCOPED_TRACE(row.what);
            const QByteArray name = row.bytes + ".lzh";
            const QString source = from.makeFile(name, kArchive);
            ASSERT_FALSE(to.makeFile(kShiftJisFolder + '/' + name, "taken").isEmpty());
            RecordingHost host;
            EXPECT_EQ(Relocate(source, 1, MoveFolder(settings.Dir_Out), host, identityOf(source)),
                      0);
            // Shown as every name is: Latin-1's last byte and "_" are one Shift-JIS character.
            const QString taken = displayName(decodeFileName(row.bytes + "_1.lzh"));
            EXPECT_EQ(host.lines, (QStringList{kMoving, u"　同名のファイルがあるため "_qs +
                                                            displayName(settings.Dir_Out) + u'/' +
                                                            taken + u" に移動しました"_qs}));
            EXPECT_FALSE(from.exists(name));
            const QString moved = settings.Dir_Out + u'/' + decodeFileName(row.bytes + "_1.lzh");
            EXPECT_EQ(readWholeFile(moved), kArchive);
            EXPECT_EQ(readWholeFile(settings.Dir_Out + u'/' + decodeFileName(name)),
                      QByteArray("taken"));
        }
    }
}

// The file a run's check would report: its identity and the digest of its bytes.
FileIdentity checkedIdentity(const QString& path) {
    std::optional<FileIdentity> identity = identityOf(path);
    EXPECT_TRUE(identity);
    identity->content = contentDigestOf(path);
    return identity.value_or(FileIdentity{});
}

// Sets the move's step hook for one scope: `act` runs when the move reaches `step`.
class AtStep {
  public:
    AtStep(MoveStep step, std::function<void()> act) {
        setMoveStepHook([step, act](MoveStep reached) {
            if (reached == step) act();
        });
    }
    ~AtStep() { setMoveStepHook({}); }
};

// Puts a new file at the path as another program would: written beside it, renamed over it.
void placeFileAt(const QString& path, const QByteArray& bytes) {
    const QString beside = Dir_Get(path) + QStringLiteral("placing");
    QFile f(beside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()),
              0);
}

struct StepCase {
    const char* name;
    MoveStep step;
    bool acrossOnly; // the step comes only in a copy across file systems
    bool taken;      // the archive is out of the way by then: it is the one moved
};
const StepCase kSteps[] = {
    {"path confirmed", MoveStep::Confirmed, false, false},
    {"archive taken aside", MoveStep::Taken, false, true},
    {"taken file verified", MoveStep::Verified, false, true},
    {"copy made", MoveStep::Copied, true, true},
    {"placed in the output folder", MoveStep::Placed, false, true},
    {"source removed", MoveStep::Removed, true, true},
};

// Both kinds of move: within one file system always, across two where the machine has two.
std::vector<std::pair<const char*, QString>> moveKinds() {
    std::vector<std::pair<const char*, QString>> kinds{{"one file system", QDir::tempPath()}};
    if (otherFileSystem(QStringLiteral("/dev/shm"), QDir::tempPath()))
        kinds.emplace_back("across file systems", QStringLiteral("/dev/shm"));
    else
        std::printf("/dev/shm and the temporary folder are one file system: one kind of move\n");
    return kinds;
}

// A file put at the archive's path at any step of the move is never deleted and never moved: it
// ends where it was put. Before the archive is taken aside the newcomer replaces it (the other
// program's doing) and nothing moves; from then on the archive is moved and the newcomer stays.
TEST(MoveRaces, AFilePutAtThePathStaysThere) {
    const QByteArray newcomer = "a file put at the path during the move";
    int trials = 0;
    for (const auto& [kind, srcBase] : moveKinds()) {
        for (const StepCase& row : kSteps) {
            if (row.acrossOnly && srcBase == QDir::tempPath()) continue;
            SCOPED_TRACE(std::string(kind) + ": " + row.name);
            Folders f(srcBase, QDir::tempPath());
            const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
            const FileIdentity meant = checkedIdentity(source);
            const MoveFolder out(f.out());
            MoveOutcome moved{MoveOutcome::CopyFailed, {}};
            {
                AtStep racer(row.step, [&] { placeFileAt(source, newcomer); });
                moved = moveWithoutReplacing(source, out, &meant);
            }
            ++trials;
            std::map<QString, QByteArray> expected{{source, newcomer}};
            if (row.taken) {
                ASSERT_EQ(moved.status, MoveOutcome::Moved);
                expected[f.out() + QStringLiteral("/A.LZH")] = kArchive;
            } else {
                EXPECT_EQ(moved.status, MoveOutcome::Changed);
            }
            EXPECT_EQ(f.files(), expected);
        }
    }
    std::printf("%d trials: none lost, none duplicated, none moved unchecked\n", trials);
}

// The output folder is a link re-pointed at the source folder at each step: the move goes where
// the run found the folder, leaves no temporary anywhere and renames nothing beside the source.
TEST(MoveRaces, AnOutputFolderRepointedChangesNothing) {
    for (const auto& [kind, srcBase] : moveKinds()) {
        for (const StepCase& row : kSteps) {
            if (row.acrossOnly && srcBase == QDir::tempPath()) continue;
            SCOPED_TRACE(std::string(kind) + ": " + row.name);
            Folders f(srcBase, QDir::tempPath());
            const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
            const QString link = f.out() + QStringLiteral("/link");
            const QString target = f.out() + QStringLiteral("/target");
            ASSERT_TRUE(QDir().mkdir(target));
            ASSERT_TRUE(QFile::link(target, link));
            const FileIdentity meant = checkedIdentity(source);
            const MoveFolder out(link);
            {
                AtStep repoint(row.step, [&] {
                    ASSERT_TRUE(QFile::remove(link));
                    ASSERT_TRUE(QFile::link(f.src(), link));
                });
                EXPECT_EQ(moveWithoutReplacing(source, out, &meant).status, MoveOutcome::Moved);
            }
            EXPECT_TRUE(QDir(f.src()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("A.LZH")});
            EXPECT_EQ(readWholeFile(target + QStringLiteral("/A.LZH")), kArchive);
        }
    }
}

// Two links to one failed archive, both checked before either is moved as a run does: each is
// the file its check read, whatever moving the other did to its change time, so both move.
TEST(MoveRaces, TwoLinksToOneArchiveAreOneFile) {
    for (const auto& [kind, srcBase] : moveKinds()) {
        SCOPED_TRACE(kind);
        Folders f(srcBase, QDir::tempPath());
        const QString first = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
        const QString second = f.src() + QStringLiteral("/B.LZH");
        ASSERT_EQ(
            ::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);
        const FileIdentity firstChecked = checkedIdentity(first);
        const FileIdentity secondChecked = checkedIdentity(second);
        const MoveFolder out(f.out());
        EXPECT_EQ(moveWithoutReplacing(first, out, &firstChecked).status, MoveOutcome::Moved);
        EXPECT_EQ(moveWithoutReplacing(second, out, &secondChecked).status, MoveOutcome::Moved);
        EXPECT_EQ(f.files(),
                  (std::map<QString, QByteArray>{{f.out() + QStringLiteral("/A.LZH"), kArchive},
                                                 {f.out() + QStringLiteral("/B.LZH"), kArchive}}));
    }
}

// A rewrite that keeps size and times (through a shared mapping, within one tick of the file
// system's clock) is seen by the content: the archive is not the one checked and stays.
TEST(MoveRaces, ARewriteThatKeepsTheTimesIsSeen) {
    for (const auto& [kind, srcBase] : moveKinds()) {
        SCOPED_TRACE(kind);
        Folders f(srcBase, QDir::tempPath());
        const QString source = f.make(f.src(), QStringLiteral("A.LZH"), kArchive);
        const std::optional<uint64_t> checkedContent = contentDigestOf(source);
        QByteArray rewritten = kArchive;
        rewritten[0] = 'A';
        {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            uchar* mapped = file.map(0, file.size());
            ASSERT_NE(mapped, nullptr);
            mapped[0] = 'A';
            file.unmap(mapped);
        }
        // What the times say after the rewrite, with the content the check read.
        FileIdentity meant = *identityOf(source);
        meant.content = checkedContent;
        const auto before = f.files();
        EXPECT_EQ(moveWithoutReplacing(source, MoveFolder(f.out()), &meant).status,
                  MoveOutcome::Changed);
        EXPECT_EQ(f.files(), before);
        EXPECT_EQ(readWholeFile(source), rewritten);
    }
}

} // namespace
