#include "check/archiver.h"

#include "util/file_name.h"
#include "util/file_system.h"
#include <QDir>
#include <dlfcn.h>

bool Archiver::load(const QString& filePath, const ArchiverNames& names) {
    *this = Archiver();
    // Loaded by the file's own bytes (QLibrary would lose a folder whose name is not UTF-8), and
    // never unloaded: that would pull the library from under any other binding of the same file.
    void* lib = ::dlopen(encodeFileName(filePath).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return false;
    const auto resolve = [lib](const char* symbol) { return ::dlsym(lib, symbol); };
    const auto getRunning = reinterpret_cast<ArcGetRunning>(resolve(names.getRunning));
    const auto checkArchive = reinterpret_cast<ArcCheckArchive>(resolve(names.checkArchive));
    const auto setBackGroundMode =
        reinterpret_cast<ArcSetBackGroundMode>(resolve(names.setBackGroundMode));
    const auto getVersion = reinterpret_cast<ArcGetVersion>(resolve(names.getVersion));
    const auto command = reinterpret_cast<ArcCommand>(resolve(names.command));
    if (!getRunning || !checkArchive || !setBackGroundMode || !getVersion || !command) return false;
    getRunning_ = getRunning;
    checkArchive_ = checkArchive;
    setBackGroundMode_ = setBackGroundMode;
    getVersion_ = getVersion;
    command_ = command;
    setThreads_ = reinterpret_cast<ArcSetThreads>(resolve(names.setThreads));
    return true;
}

int16_t Archiver::checkArchive(const QString& path, int16_t mode) const {
    // The path's own bytes: a name that is not UTF-8 must reach the file system unchanged.
    return checkArchive_(encodeFileName(path).constData(), mode);
}

int16_t Archiver::command(const QString& commandLine, QByteArray* report,
                          int16_t reportSize) const {
    if (report == nullptr || reportSize <= 0) {
        char output[1] = {};
        return command_(encodeFileName(commandLine).constData(), output, 0);
    }
    QByteArray output(reportSize, '\0');
    const int16_t code =
        command_(encodeFileName(commandLine).constData(), output.data(), reportSize);
    *report = output.left(qsizetype(qstrnlen(output.constData(), size_t(reportSize))));
    return code;
}

QString SysDir_Get() {
    return QDir::cleanPath(programFolder() + QStringLiteral("/../lib/tessarine"));
}

namespace {

// Loads format f's library from the folder: available and version set, background mode on.
void bind(FormatRecord& record, Archiver& archiver, Format f, const QString& folder) {
    const QString file = folder + u'/' + QString::fromLatin1(kArchiverNames[f].file);
    if (!isFile(file) || !archiver.load(file, kArchiverNames[f])) return;
    record.available = true;
    record.version = archiver.getVersion();
    archiver.setBackGroundMode(-1);
}

} // namespace

void Dll_Check(Settings& settings, Archivers& archivers, const QString& folder) {
    for (int f = LZH; f <= CAB; ++f) {
        settings.formats[f].available = false;
        archivers[f] = Archiver();
        if (f != CAB) bind(settings.formats[f], archivers[f], Format(f), folder);
    }
}

void Dll_Bind(Settings& settings, Archivers& archivers, const QString& folder) {
    for (int f = LZH; f <= CAB; ++f) {
        const bool found = settings.formats[f].available;
        settings.formats[f].available = false;
        archivers[f] = Archiver();
        if (found && f != CAB) bind(settings.formats[f], archivers[f], Format(f), folder);
    }
}
