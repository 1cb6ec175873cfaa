#include "check/archiver.h"

#include "util/file_name.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool Archiver::load(const QString& filePath, const ArchiverNames& names) {
    *this = Archiver();
    auto lib = std::make_unique<QLibrary>(filePath);
    if (!lib->load()) return false;
    const auto getRunning = reinterpret_cast<ArcGetRunning>(lib->resolve(names.getRunning));
    const auto checkArchive = reinterpret_cast<ArcCheckArchive>(lib->resolve(names.checkArchive));
    const auto setBackGroundMode =
        reinterpret_cast<ArcSetBackGroundMode>(lib->resolve(names.setBackGroundMode));
    const auto getVersion = reinterpret_cast<ArcGetVersion>(lib->resolve(names.getVersion));
    const auto command = reinterpret_cast<ArcCommand>(lib->resolve(names.command));
    // Never unload(): it would pull the library from under any other QLibrary of the same file.
    if (!getRunning || !checkArchive || !setBackGroundMode || !getVersion || !command) return false;
    lib_ = std::move(lib);
    getRunning_ = getRunning;
    checkArchive_ = checkArchive;
    setBackGroundMode_ = setBackGroundMode;
    getVersion_ = getVersion;
    command_ = command;
    return true;
}

int16_t Archiver::checkArchive(const QString& path, int16_t mode) const {
    // The path's own bytes: a name that is not UTF-8 must reach the file system unchanged.
    return checkArchive_(encodeFileName(path).constData(), mode);
}

int16_t Archiver::command(const QString& commandLine) const {
    char output[1] = {};
    return command_(encodeFileName(commandLine).constData(), output, 0);
}

QString SysDir_Get() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../lib/tessarine"));
}

void Dll_Check(Settings& settings, Archivers& archivers, const QString& folder) {
    for (int f = LZH; f <= CAB; ++f) {
        FormatRecord& record = settings.formats[f];
        Archiver& archiver = archivers[f];
        record.available = false;
        archiver = Archiver();
        if (f == CAB) continue; // its library is never looked for
        const QString file = folder + u'/' + QString::fromLatin1(kArchiverNames[f].file);
        if (!QFileInfo(file).isFile() || !archiver.load(file, kArchiverNames[f])) continue;
        record.available = true;
        record.version = archiver.getVersion();
        archiver.setBackGroundMode(-1);
    }
}
