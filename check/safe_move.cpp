#include "check/safe_move.h"

#include "util/file_name.h"
#include "util/path.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxNames = 10000;

QByteArray native(const QString& path) {
    return encodeFileName(path);
}

bool nameTaken(const QString& path) {
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 || errno != ENOENT;
}

// Renames without replacing an existing file. Where the file system does not know
// RENAME_NOREPLACE, a hard link (which fails on an existing name) and an unlink do the same.
// Returns 0 or the errno of the failure.
int renameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = native(from), t = native(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(f.constData(), t.constData()) != 0) return errno;
    if (::unlink(f.constData()) != 0) {
        const int error = errno;
        ::unlink(t.constData());
        return error;
    }
    return 0;
}

// Renames `from` to the first free numbered name of `name` in the folder (which ends in the
// separator). Returns the new path, or "" when it could not be done.
QString renameToFreeName(const QString& from, const QString& folder, const QString& name) {
    int error = EEXIST;
    for (int n = 0; n < kMaxNames && error == EEXIST; ++n) {
        const QString to = folder + numberedName(name, n);
        if (nameTaken(to)) continue;
        error = renameNoReplace(from, to);
        if (error == 0) return to;
    }
    return {};
}

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

bool copyContents(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(out, buffer, n)) return false;
    }
}

// The source is the file meant (or none was named).
bool isExpected(const std::optional<FileIdentity>& now, const FileIdentity* expected) {
    return !expected || now == *expected;
}

// Copies the source to a new hidden file in the folder, on disk and of the source's size, with
// the source's mode and times. Returns its path, or "" (and nothing left behind); `changed` is
// set when the file opened is not the one expected.
QString copyToTemporary(const QString& source, const QString& folder, const FileIdentity* expected,
                        bool& changed) {
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {};
    changed = !isExpected(identityOf(in), expected);
    if (changed) {
        ::close(in);
        return {};
    }
    struct stat st;
    QByteArray temp = native(folder + QStringLiteral(".tessarine-move-XXXXXX"));
    const int out =
        ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? ::mkostemp(temp.data(), O_CLOEXEC) : -1;
    bool ok = out >= 0 && copyContents(in, out) && ::fsync(out) == 0;
    struct stat copied;
    ok = ok && ::fstat(out, &copied) == 0 && copied.st_size == st.st_size;
    if (ok) {
        ::fchmod(out, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(in);
    if (ok) return decodeFileName(temp);
    if (out >= 0) ::unlink(temp.constData());
    return {};
}

void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool sameFolder(const QString& a, const QString& b) {
    struct stat sa, sb;
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

QString numberedName(const QString& name, int n) {
    if (n == 0) return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = u'_' + QString::number(n);
    if (dot <= 0) return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

MoveOutcome moveWithoutReplacing(const QString& source, const QString& folder,
                                 const FileIdentity* expected) {
    const MoveOutcome failed{MoveOutcome::CopyFailed, {}};
    const MoveOutcome changed{MoveOutcome::Changed, {}};
    const QString name = Name_Get(source);
    if (folder.isEmpty() || name.isEmpty()) return failed;
    // A file already in the output folder has nowhere to go.
    if (sameFolder(Dir_Get(source), folder)) return failed;
    const QString dir = withSeparator(folder);
    if (!isExpected(identityOf(source), expected)) return changed;

    QString moved = renameToFreeName(source, dir, name);
    if (!moved.isEmpty()) return {MoveOutcome::Moved, moved};

    // Another file system, or a rename the folders refuse: copy, then delete the source.
    bool replaced = false;
    const QString temp = copyToTemporary(source, dir, expected, replaced);
    if (replaced) return changed;
    if (temp.isEmpty()) return failed;
    moved = renameToFreeName(temp, dir, name);
    if (moved.isEmpty()) {
        ::unlink(native(temp).constData());
        return failed;
    }
    syncFolder(dir);
    // A file put in the source's place while it was copied is not deleted.
    if (!isExpected(identityOf(source), expected)) {
        ::unlink(native(moved).constData());
        return changed;
    }
    if (::unlink(native(source).constData()) != 0) {
        ::unlink(native(moved).constData());
        return {MoveOutcome::DeleteFailed, {}};
    }
    return {MoveOutcome::Moved, moved};
}
