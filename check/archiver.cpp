#include "check/archiver.h"

#include "util/file_name.h"
#include "util/file_system.h"
#include <QDir>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

bool Archiver::load(int file, const ArchiverNames& names, QString* why) {
    *this = Archiver();
    if (file < 0) return false;
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    // Never unloaded: that would pull the library from under any other binding of the same file.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(file);
    void* lib = ::dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        // The loader names the /proc path first, which says nothing to a reader.
        QString reason = QString::fromLocal8Bit(::dlerror());
        if (reason.startsWith(QString::fromLatin1(path + ": "))) reason.remove(0, path.size() + 2);
        ::close(file);
        // The loader's reason names a /proc path that is not there.
        if (::access("/proc/self/fd", X_OK) != 0)
            return refuse(QStringLiteral("cannot be loaded without /proc, through which the "
                                         "libraries are loaded from the files opened at start-up"));
        return refuse(reason);
    }
    const auto resolve = [lib](const char* symbol) { return ::dlsym(lib, symbol); };
    const auto getRunning = reinterpret_cast<ArcGetRunning>(resolve(names.getRunning));
    const auto checkArchive = reinterpret_cast<ArcCheckArchive>(resolve(names.checkArchive));
    const auto setBackGroundMode =
        reinterpret_cast<ArcSetBackGroundMode>(resolve(names.setBackGroundMode));
    const auto getVersion = reinterpret_cast<ArcGetVersion>(resolve(names.getVersion));
    const auto command = reinterpret_cast<ArcCommand>(resolve(names.command));
    if (!getRunning || !checkArchive || !setBackGroundMode || !getVersion || !command) {
        QStringList missing;
        for (const char* symbol : {names.getRunning, names.checkArchive, names.setBackGroundMode,
                                   names.getVersion, names.command})
            if (!resolve(symbol)) missing << QString::fromLatin1(symbol);
        return refuse(QStringLiteral("does not export ") + missing.join(QStringLiteral(", ")));
    }
    getRunning_ = getRunning;
    checkArchive_ = checkArchive;
    setBackGroundMode_ = setBackGroundMode;
    getVersion_ = getVersion;
    command_ = command;
    setThreads_ = reinterpret_cast<ArcSetThreads>(resolve(names.setThreads));
    setMemberTap_ = reinterpret_cast<ArcSetMemberTap>(resolve(names.setMemberTap));
    testMemory_ = reinterpret_cast<ArcTestMemory>(resolve(names.testMemory));
    report_ = reinterpret_cast<ArcReport>(resolve(names.report));
    file_ = file;
    return true;
}

int16_t Archiver::checkArchive(const QString& path, int16_t mode) const {
    // The path's own bytes: a name that is not UTF-8 must reach the file system unchanged.
    return checkArchive_(encodeFileName(path).constData(), mode);
}

int16_t Archiver::command(const QString& commandLine, QByteArray* report, bool everyMember) const {
    if (report == nullptr) {
        char output[1] = {};
        return command_(encodeFileName(commandLine).constData(), output, 0);
    }
    if (report_) {
        report->clear();
        constexpr uint32_t kEveryMember = 1;
        return report_(
            encodeFileName(commandLine).constData(), everyMember ? kEveryMember : 0,
            [](void* context, const char* bytes, size_t length) {
                static_cast<QByteArray*>(context)->append(bytes, qsizetype(length));
            },
            report);
    }
    constexpr int16_t reportSize = INT16_MAX;
    // Not cleared first: a report is short, and clearing 32 KiB for each small archive cost more
    // than its test. An empty string, should the library write nothing.
    QByteArray output(reportSize, Qt::Uninitialized);
    output[0] = '\0';
    const int16_t code =
        command_(encodeFileName(commandLine).constData(), output.data(), reportSize);
    output.truncate(qsizetype(qstrnlen(output.constData(), size_t(reportSize))));
    *report = std::move(output);
    return code;
}

QString SysDir_Get() {
    return QDir::cleanPath(programFolder() + QStringLiteral("/../lib/tessarine"));
}

LibraryFiles libraryFiles(const Archivers& archivers) {
    LibraryFiles files = kNoLibraryFiles;
    for (int f = LZH; f <= CAB; ++f)
        files[f] = archivers[f].file();
    return files;
}

namespace {

// A copy of the open file in memory, sealed so that nobody can change it; -1 where the system
// makes none.
int sealedCopy(int file, const char* name) {
    const int copy = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copy < 0) return -1;
    off_t offset = 0;
    for (;;) {
        const ssize_t n = sendfile(copy, file, &offset, 1 << 20);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 &&
            fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0)
            return copy;
        ::close(copy);
        return -1;
    }
}

// Loads format f's library from the folder; a file that is there and cannot be loaded gets its
// reason in `why`.
bool load(Archiver& archiver, Format f, const QString& folder, QString& why) {
    const ArchiverNames& names = kArchiverNames[f];
    // The file's own bytes (a folder whose name is not UTF-8 must be found too); a FIFO in the
    // library's place must not hold up the start.
    const QByteArray path = encodeFileName(folder + u'/' + QString::fromLatin1(names.file));
    const int file = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        // No file is simply no library.
        if (errno != ENOENT) why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(file);
        why = QStringLiteral("is not a regular file");
        return false;
    }
    // The file itself stays what was detected when it is removed or replaced by a new one, but
    // not when it is written over in place (as cp does): the copy does. Where the system will not
    // run code from a copy in memory, the file it is.
    if (const int copy = sealedCopy(file, names.file); copy >= 0 && archiver.load(copy, names)) {
        ::close(file);
        return true;
    }
    return archiver.load(file, names, &why);
}

// Available and version set, background mode on.
void detected(FormatRecord& record, const Archiver& archiver) {
    record.available = true;
    record.version = archiver.getVersion();
    archiver.setBackGroundMode(-1);
}

} // namespace

void Dll_Check(Settings& settings, Archivers& archivers, const QString& folder) {
    for (int f = LZH; f <= CAB; ++f) {
        settings.formats[f].available = false;
        settings.formats[f].loadProblem.clear();
        archivers[f] = Archiver();
        if (load(archivers[f], Format(f), folder, settings.formats[f].loadProblem))
            detected(settings.formats[f], archivers[f]);
    }
}

QStringList libraryProblems(const Settings& settings) {
    QStringList problems;
    for (int f = LZH; f <= CAB; ++f) {
        if (!settings.formats[f].loadProblem.isEmpty())
            problems << QString::fromLatin1(kArchiverNames[f].file) + QStringLiteral(": ") +
                            settings.formats[f].loadProblem;
    }
    return problems;
}

void Dll_Bind(Settings& settings, Archivers& archivers, const LibraryFiles& files) {
    for (int f = LZH; f <= CAB; ++f) {
        const bool found = settings.formats[f].available;
        settings.formats[f].available = false;
        archivers[f] = Archiver();
        if (found && archivers[f].load(files[f], kArchiverNames[f]))
            detected(settings.formats[f], archivers[f]);
    }
}
