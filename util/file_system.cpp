#include "util/file_system.h"

#include "util/file_name.h"
#include "util/name_order.h"
#include "util/path.h"
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool statOf(const QString& path, struct stat& st) {
    return !path.isEmpty() && ::stat(encodeFileName(path).constData(), &st) == 0;
}

// The kind of a name relative to an open folder (AT_FDCWD: the current folder), by its bytes.
bool entryIsOfKind(int folderFd, const char* name, EntryKind kind) {
    struct stat st;
    const int follow = kind == EntryKind::OwnFolders ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(folderFd, name, &st, follow) != 0) {
        // A dangling link or an entry gone since the listing is no file; anything else that
        // cannot be examined may be one.
        return kind == EntryKind::Files && errno != ENOENT && errno != ENOTDIR;
    }
    return kind == EntryKind::Files ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const QByteArray& contents) {
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= n;
    }
    return true;
}

// The file a link names, so that replacing it keeps the link; the path itself otherwise.
QByteArray finalTarget(const QByteArray& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

} // namespace

QStringList folderEntries(const QString& folder, EntryKind kind) {
    QStringList names;
    DIR* dir = ::opendir(encodeFileName(folder).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue; // hidden, and "." and ".."
        // The folder tells most entries' kind itself; links (unless they are left out) and
        // entries of file systems that do not tell need a look at the entry.
        bool ofKind = false;
        switch (entry->d_type) {
        case DT_REG:
            ofKind = kind == EntryKind::Files;
            break;
        case DT_DIR:
            ofKind = kind != EntryKind::Files;
            break;
        case DT_LNK:
            ofKind =
                kind != EntryKind::OwnFolders && entryIsOfKind(::dirfd(dir), entry->d_name, kind);
            break;
        default:
            ofKind = entryIsOfKind(::dirfd(dir), entry->d_name, kind);
        }
        if (ofKind) names << decodeFileName(entry->d_name);
    }
    ::closedir(dir);
    sortNames(names);
    return names;
}

bool isFile(const QString& path) {
    struct stat st;
    return statOf(path, st) && S_ISREG(st.st_mode);
}

bool mayBeFile(const QString& path) {
    return !path.isEmpty() &&
           entryIsOfKind(AT_FDCWD, encodeFileName(path).constData(), EntryKind::Files);
}

bool isFolder(const QString& path) {
    struct stat st;
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool canOpenFolder(const QString& path) {
    return isFolder(path) && ::access(encodeFileName(path).constData(), R_OK | X_OK) == 0;
}

bool pathExists(const QString& path) {
    struct stat st;
    return !path.isEmpty() && ::lstat(encodeFileName(path).constData(), &st) == 0;
}

QString currentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? decodeFileName(buffer) : QString();
}

QString programFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || n == ssize_t(sizeof buffer)) return QCoreApplication::applicationDirPath();
    return Dir_Get(decodeFileName(QByteArrayView(buffer, n)));
}

QString absolutePath(const QString& path) {
    // cleanPath only looks at the text, so carried bytes pass through it unchanged.
    if (path.startsWith(u'/')) return QDir::cleanPath(path);
    return QDir::cleanPath(currentFolder() + u'/' + path);
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray contents;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        contents.append(buffer, n);
    }
    ::close(fd);
    return contents;
}

bool replaceFile(const QString& path, const QByteArray& contents) {
    if (path.isEmpty()) return false;
    const QByteArray target = finalTarget(encodeFileName(path));
    QByteArray temp;
    int fd = -1;
    // A new name of our own beside the file; the mode 0666 less the umask is what any newly
    // created file gets.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp =
            target + ".tessarine-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    struct stat st;
    if (::stat(target.constData(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temp.constData());
    return ok;
}

bool removeFile(const QString& path) {
    return ::unlink(encodeFileName(path).constData()) == 0 || errno == ENOENT;
}

bool makeFolders(const QString& path) {
    const QByteArray bytes = encodeFileName(absolutePath(path));
    for (qsizetype slash = bytes.indexOf('/', 1); slash >= 0; slash = bytes.indexOf('/', slash + 1))
        ::mkdir(bytes.left(slash).constData(), 0777);
    ::mkdir(bytes.constData(), 0777);
    return isFolder(path);
}
