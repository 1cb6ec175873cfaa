// Workers confine themselves: a library that acts as a decoder taken over by a hostile archive
// would (writes a file, connects to a local listener, runs /bin/sh, starts a process, attaches to
// its parent, mounts) ends its worker without doing it, and the run goes on as after a crash of
// that archive. Without Landlock, without the filter or without both (as on a kernel that lacks
// them) a worker checks as before; over the real libraries and every committed archive a confined
// worker's results are the unconfined one's.
#include "archivers/common/result_codes.h"
#include "check/check_run.h"
#include "check/report_writer.h"
#include "check/worker_sandbox.h"
#include "check_fixture.h"
#include "real_archivers.h"
#include "report_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace lines;
const QString kAllDone = QStringLiteral("全て終了しました");
const QString kDied = QStringLiteral("　検査中にライブラリが異常終了しました");

// The workers started while it lives act as on a kernel without the layers named ("landlock",
// "seccomp" or both).
class KernelWithout {
  public:
    explicit KernelWithout(const char* layers) {
        if (const char* old = std::getenv(kVariable)) old_ = old;
        setenv(kVariable, layers, 1);
    }
    ~KernelWithout() {
        if (old_)
            setenv(kVariable, old_->c_str(), 1);
        else
            unsetenv(kVariable);
    }
    KernelWithout(const KernelWithout&) = delete;
    KernelWithout& operator=(const KernelWithout&) = delete;

  private:
    static constexpr const char* kVariable = "TESSARINE_SANDBOX_WITHOUT";
    std::optional<std::string> old_;
};

// A Unix socket listening at `path`, never accepting: whether anyone connected shows after.
class Listener {
  public:
    explicit Listener(const QString& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toUtf8();
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        listening_ = fd_ >= 0 &&
                     bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 4) == 0;
    }
    ~Listener() {
        if (fd_ >= 0) close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool listening() const { return listening_; }
    bool connected() const {
        const int peer = accept(fd_, nullptr, nullptr);
        if (peer >= 0) close(peer);
        return peer >= 0;
    }

  private:
    int fd_;
    bool listening_ = false;
};

// Whether the folder is a mount point of its own (another device than its parent's).
bool mountedOver(const QString& folder) {
    struct stat self {
    }, parent{};
    return stat(folder.toUtf8().constData(), &self) == 0 &&
           stat((folder + QStringLiteral("/..")).toUtf8().constData(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

class WorkerSandbox : public CheckFixture {
  protected:
    void SetUp() override {
        CheckFixture::SetUp();
        ASSERT_TRUE(temp.isValid());
        target = temp.filePath(QStringLiteral("target"));
        libs[LZH].setTarget(target);
    }
    void TearDown() override {
        if (mountedOver(target)) umount2(target.toUtf8().constData(), MNT_DETACH);
        CheckFixture::TearDown();
    }

    // A sound archive, the one that does `fault`, another sound one; a refused act answers a
    // member's CRC error.
    QStringList hostileRun(ScriptedFault fault) {
        const QStringList list{"/d/0.lzh", "/d/1.lzh", "/d/2.lzh"};
        for (const QString& path : list)
            libs[LZH].setAnswer(path, {0, 1, 0});
        libs[LZH].setAnswer(list[1], {0, 1, arc::returned(arc::kMemberCrc)});
        libs[LZH].setFault(list[1], fault);
        return list;
    }
    // Runs the list in one worker; the log and the results, their times aside.
    std::pair<QStringList, std::vector<ArchiveResult>> run(const QStringList& list) {
        host = RecordingHost();
        PoolOptions options;
        options.libraries = libraryFiles(archivers);
        options.jobs = 1;
        CheckRun(settings, host, options).run(list, 1);
        return {host.lines, report_reader::withoutTimes(host.results)};
    }
    // The run of the list with its second archive crashing instead: what a hostile act must give.
    std::pair<QStringList, std::vector<ArchiveResult>> crashRun() {
        const QStringList list = hostileRun(ScriptedFault::Crash);
        return run(list);
    }

    QTemporaryDir temp;
    QString target;
};

// What each act leaves behind where it went through.
struct HostileRow {
    const char* what;
    ScriptedFault fault;
    bool targetIsFolder;
};
const HostileRow kHostileActs[] = {
    {"writes a file", ScriptedFault::WriteFile, false},
    {"connects to a local listener", ScriptedFault::Connect, false},
    {"runs /bin/sh", ScriptedFault::RunShell, false},
    {"starts a process", ScriptedFault::StartProcess, false},
    {"attaches to its parent", ScriptedFault::AttachParent, false},
    {"mounts over a folder", ScriptedFault::Mount, true},
};

TEST_F(WorkerSandbox, EachHostileActEndsItsArchiveAsACrashDoes) {
    if (!offeredConfinement().seccomp) GTEST_SKIP() << "this kernel offers no system-call filter";
    const auto crashed = crashRun();
    ASSERT_EQ(crashed.second.size(), 3u);
    EXPECT_EQ(crashed.second[1].code, kWorkerDied);
    for (const HostileRow& row : kHostileActs) {
        SCOPED_TRACE(row.what);
        if (row.targetIsFolder) {
            ASSERT_TRUE(QDir().mkpath(target));
        }
        const Listener listener(temp.filePath(QStringLiteral("listener")));
        ASSERT_TRUE(listener.listening());
        if (row.fault == ScriptedFault::Connect) libs[LZH].setTarget(temp.filePath("listener"));
        const QStringList list = hostileRun(row.fault);

        const auto hostile = run(list);
        EXPECT_EQ(hostile.first, crashed.first);
        EXPECT_EQ(hostile.second, crashed.second);
        EXPECT_FALSE(QFileInfo(target).isFile()) << "written";
        EXPECT_FALSE(listener.connected());
        EXPECT_FALSE(mountedOver(target));

        libs[LZH].setTarget(target);
        QFile::remove(temp.filePath("listener"));
        QDir(target).removeRecursively();
        QFile::remove(target);
    }
}

// Landlock alone refuses the file system's acts: the library's own error, nothing written.
TEST_F(WorkerSandbox, LandlockAloneRefusesToWriteAFile) {
    const KernelWithout kernel("seccomp");
    if (offeredConfinement().landlockAbi == 0) GTEST_SKIP() << "this kernel offers no Landlock";
    const auto result = run(hostileRun(ScriptedFault::WriteFile));
    ASSERT_EQ(result.second.size(), 3u);
    EXPECT_EQ(result.second[1].code, arc::returned(arc::kMemberCrc));
    EXPECT_EQ(result.second[2].code, 0);
    EXPECT_FALSE(QFileInfo(target).isFile());
}

// The run's stop reaches the workers through a descriptor only the run can act on: a worker that
// tries to stop the run stops nobody, and the archives after it are checked.
TEST_F(WorkerSandbox, AWorkerCannotStopTheRun) {
    QStringList list = hostileRun(ScriptedFault::StopRun);
    list << QStringLiteral("/d/3.lzh");
    libs[LZH].setAnswer(list[3], {0, 1, 0});
    const auto result = run(list);
    ASSERT_EQ(result.second.size(), 4u);
    EXPECT_EQ(result.second[1].code, arc::returned(arc::kMemberCrc)) << "the write went through";
    for (size_t i : {0u, 2u, 3u})
        EXPECT_EQ(result.second[i].code, 0) << i;
}

// The layers a worker gets are the ones the kernel offers, less those it is said to lack; with
// any of them missing it checks as before.
TEST_F(WorkerSandbox, AWorkerOnAKernelWithoutALayerStillChecks) {
    const QStringList list{"/d/sound.lzh", "/d/crc.lzh", "/d/skipped.lzh"};
    libs[LZH].setAnswer(list[0], {0, 1, 0});
    libs[LZH].setAnswer(list[1], {0, 1, arc::returned(arc::kMemberCrc)});
    libs[LZH].setAnswer(list[2], {0, 1, 2});
    const auto confined = run(list);
    ASSERT_EQ(confined.first.size(), 3 * 3 + 1);
    const WorkerConfinement offered = offeredConfinement();
    for (const char* without : {"landlock", "seccomp", "landlock,seccomp"}) {
        SCOPED_TRACE(without);
        const KernelWithout kernel(without);
        const WorkerConfinement left = offeredConfinement();
        EXPECT_EQ(left.landlockAbi,
                  QByteArray(without).contains("landlock") ? 0 : offered.landlockAbi);
        EXPECT_EQ(left.seccomp, !QByteArray(without).contains("seccomp") && offered.seccomp);
        const auto result = run(list);
        EXPECT_EQ(result.first, confined.first);
        EXPECT_EQ(result.second, confined.second);
    }
    const KernelWithout kernel("landlock seccomp");
    EXPECT_EQ(confinementText(offeredConfinement()),
              QStringLiteral("workers not confined: the kernel offers neither Landlock nor a "
                             "system-call filter"));
}

TEST(WorkerConfinementText, NamesTheLayersInForce) {
    EXPECT_EQ(confinementText({7, true}),
              QStringLiteral("workers confined: Landlock ABI 7, system-call filter"));
    EXPECT_EQ(confinementText({0, true}), QStringLiteral("workers confined: system-call filter"));
    EXPECT_EQ(confinementText({3, false}), QStringLiteral("workers confined: Landlock ABI 3"));
}

// Every committed archive of the three formats, through the real libraries and their decoders on
// several threads, in confined workers and in workers on a kernel without confinement: the same
// log and the same reports.
TEST(WorkerSandboxRealLibraries, AConfinedWorkerGivesTheUnconfinedResult) {
    Settings settings = realArchiverSettings();
    Archivers archivers;
    Dll_Check(settings, archivers, archiverDir());
    const QStringList files = fixtureFiles(false);
    ASSERT_GT(files.size(), 50);
    const auto report = [&] {
        RecordingHost host;
        PoolOptions options;
        options.libraries = libraryFiles(archivers);
        options.jobs = 2;
        options.threads = 4;
        CheckRun(settings, host, options).run(files, 1);
        QByteArray text = host.lines.join(u'\n').toUtf8();
        for (const ArchiveResult& r : report_reader::withoutTimes(host.results))
            text += reportLine(r, ReportFormat::Tsv);
        return text;
    };
    const QByteArray confined = report();
    EXPECT_FALSE(confined.contains(kDied.toUtf8())) << "a decoder was stopped";
    const KernelWithout kernel("landlock seccomp");
    EXPECT_EQ(report(), confined);
}

} // namespace
