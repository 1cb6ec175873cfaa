#include "check/safe_move.h"

#include "util/file_name.h"
#include "util/path.h"
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kMaxNames = 10000;

std::function<void(MoveStep)>& stepHook() {
    static std::function<void(MoveStep)> hook;
    return hook;
}

void reached(MoveStep step) {
    if (stepHook()) stepHook()(step);
}

// A descriptor closed when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes it now; false when the close reports an error (a delayed write failed).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

// A folder for the *at() calls. Read access lets it be flushed; without it, a path-only
// descriptor still serves.
int openFolder(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool statOf(int fd, struct stat& st) {
    return ::fstat(fd, &st) == 0;
}

bool sameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name no one else uses, for a file taken out of the way or a copy being made.
QByteArray hiddenName() {
    uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return ".tessarine-move-" + QByteArray::number(qulonglong(random), 36);
}

// Renames without replacing an existing file. Where the file system does not know
// RENAME_NOREPLACE, a hard link (which fails on an existing name) and an unlink do the same.
// Returns 0 or the errno of the failure.
int renameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to) {
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) != 0) return errno;
    if (::unlinkat(fromDir, from.constData(), 0) != 0) {
        const int error = errno;
        ::unlinkat(toDir, to.constData(), 0);
        return error;
    }
    return 0;
}

// Gives a file the first free numbered name of `name`: `place` puts it under the name it is
// given without replacing anything and returns 0 or an errno. Returns the name used, or "" with
// the errno of the last try.
template <typename Place> QString placeUnderFreeName(const QString& name, Place place, int& error) {
    error = EEXIST;
    for (int n = 0; n < kMaxNames && error == EEXIST; ++n) {
        const QString to = numberedName(name, n);
        error = place(encodeFileName(to));
        if (error == 0) return to;
    }
    return {};
}

// The file taken out of the way under a hidden name in its own folder. Unless released, it goes
// back to its name, or where another file took the name meanwhile, to the first free numbered
// name beside it: it is never lost and never replaces anything.
class TakenFile {
  public:
    TakenFile(int folder, QByteArray hidden, QString name)
        : folder_(folder), hidden_(std::move(hidden)), name_(std::move(name)) {}
    ~TakenFile() {
        if (hidden_.isEmpty()) return;
        int error = 0;
        placeUnderFreeName(
            name_,
            [&](const QByteArray& to) { return renameNoReplace(folder_, hidden_, folder_, to); },
            error);
    }
    TakenFile(const TakenFile&) = delete;
    TakenFile& operator=(const TakenFile&) = delete;
    const QByteArray& hidden() const { return hidden_; }
    void release() { hidden_.clear(); }

  private:
    int folder_;
    QByteArray hidden_;
    QString name_;
};

// Renames the folder's entry to a new hidden name. Returns it, or "" with the errno.
QByteArray takeAside(int folder, const QByteArray& entry, int& error) {
    error = EEXIST;
    for (int tries = 0; tries < 100 && error == EEXIST; ++tries) {
        const QByteArray hidden = hiddenName();
        error = renameNoReplace(folder, entry, folder, hidden);
        if (error == 0) return hidden;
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

// Copies everything the source reads into `out`, taking the digest of the bytes on the way.
bool copyContents(int in, int out, uint64_t& digest) {
    char buffer[1 << 16];
    digest = 0;
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(in, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(out, buffer, n)) return false;
        digest = contentDigestUpdate(digest, buffer, size_t(n));
        at += n;
    }
}

// A copy being made in the output folder: an unnamed file where the system can give it a name
// later (nothing of it survives a failure, nor a crash), otherwise a hidden one removed on every
// failure. Once placed it is the caller's.
class Copy {
  public:
    explicit Copy(int folder) : folder_(folder) {
        // An unnamed file gets its name through /proc (or, for the privileged, AT_EMPTY_PATH).
        if (::access("/proc/self/fd", X_OK) == 0)
            fd_ = Fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        for (int tries = 0; !fd_ && tries < 100; ++tries) {
            const QByteArray name = hiddenName();
            fd_ = Fd(
                ::openat(folder, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
            if (fd_) temporary_ = name;
            if (!fd_ && errno != EEXIST) break;
        }
    }
    ~Copy() {
        if (!temporary_.isEmpty()) ::unlinkat(folder_, temporary_.constData(), 0);
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    // Fills it with the source's bytes, flushed to disk, of the source's size, mode and times.
    bool fill(int in, const struct stat& source, uint64_t& digest) {
        struct stat copied;
        if (!fd_ || !copyContents(in, fd_.get(), digest) || ::fsync(fd_.get()) != 0 ||
            !statOf(fd_.get(), copied) || copied.st_size != source.st_size)
            return false;
        ::fchmod(fd_.get(), source.st_mode & 07777);
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(fd_.get(), times);
        node_ = copied;
        return true;
    }

    // Gives it the first free numbered name of `name`; returns that name, or "".
    QString place(const QString& name) {
        int error = 0;
        const QString placed = placeUnderFreeName(
            name, [&](const QByteArray& to) { return link(to); }, error);
        if (!placed.isEmpty()) temporary_.clear();
        return placed;
    }

    // Takes it back out of the folder once placed as `name`, unless another file has that name.
    void remove(const QString& name) const {
        const QByteArray entry = encodeFileName(name);
        struct stat st;
        if (::fstatat(folder_, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameNode(st, node_))
            ::unlinkat(folder_, entry.constData(), 0);
    }

  private:
    int link(const QByteArray& to) const {
        if (!temporary_.isEmpty()) return renameNoReplace(folder_, temporary_, folder_, to);
        if (::linkat(fd_.get(), "", folder_, to.constData(), AT_EMPTY_PATH) == 0) return 0;
        if (errno == EEXIST) return EEXIST;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_.get());
        if (::linkat(AT_FDCWD, self.constData(), folder_, to.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        return errno;
    }

    int folder_;
    Fd fd_;
    QByteArray temporary_; // the name of a named copy until it is placed
    struct stat node_ {};
};

// Removes the folder's entry only while it is the file meant.
bool removeIfSame(int folder, const QByteArray& entry, const struct stat& meant) {
    struct stat st;
    return ::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameNode(st, meant) && ::unlinkat(folder, entry.constData(), 0) == 0;
}

bool refusesChanges(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == EBUSY;
}

} // namespace

MoveFolder::MoveFolder(const QString& path) : fd_(openFolder(encodeFileName(path))), path_(path) {}

MoveFolder::~MoveFolder() {
    if (fd_ >= 0) ::close(fd_);
}

MoveFolder::MoveFolder(MoveFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

MoveFolder& MoveFolder::operator=(MoveFolder&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(path_, other.path_);
    return *this;
}

QString numberedName(const QString& name, int n) {
    if (n == 0) return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = u'_' + QString::number(n);
    if (dot <= 0) return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

void setMoveStepHook(std::function<void(MoveStep)> hook) {
    stepHook() = std::move(hook);
}

MoveOutcome moveWithoutReplacing(const QString& source, const MoveFolder& folder,
                                 const FileIdentity* expected) {
    const MoveOutcome failed{MoveOutcome::CopyFailed, {}};
    const MoveOutcome changed{MoveOutcome::Changed, {}};
    const MoveOutcome gone = expected ? changed : failed;
    const QString name = Name_Get(source);
    if (!folder.isOpen() || name.isEmpty()) return failed;
    const Fd from(openFolder(encodeFileName(Dir_Get(source))));
    struct stat fromSt, toSt;
    if (!from || !statOf(from.get(), fromSt) || !statOf(folder.fd(), toSt)) return gone;
    // A file already in the output folder has nowhere to go.
    if (sameNode(fromSt, toSt)) return failed;
    const QByteArray entry = encodeFileName(name);
    const QString to = withSeparator(folder.path());

    // Nothing is touched unless the path names the file meant. Where no digest can tell the
    // content, the change time must agree too.
    const std::optional<FileIdentity> named = identityAt(from.get(), entry);
    if (!named) return gone;
    if (expected && !sameFile(*named, *expected, !expected->content)) return changed;
    reached(MoveStep::Confirmed);

    // From here on whatever arrives at the path stays there untouched.
    int error = 0;
    TakenFile taken(from.get(), takeAside(from.get(), entry, error), name);
    if (taken.hidden().isEmpty()) {
        if (error == ENOENT) return gone;
        return refusesChanges(error) ? MoveOutcome{MoveOutcome::DeleteFailed, {}} : failed;
    }
    reached(MoveStep::Taken);

    // What was taken must be the file meant: it may have replaced it between the two looks. The
    // take itself changed its change time.
    struct stat takenEntry, st;
    const Fd in(
        ::openat(from.get(), taken.hidden().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (::fstatat(from.get(), taken.hidden().constData(), &takenEntry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !in || !statOf(in.get(), st) || !S_ISREG(st.st_mode))
        return gone;
    const std::optional<FileIdentity> now = identityOf(in.get());
    if (!now || (expected && !sameFile(*now, *expected, false))) return changed;
    const bool checkContent = expected && expected->content;
    // Within one file system the content is read here; across two, on the copy.
    if (checkContent && fromSt.st_dev == toSt.st_dev &&
        contentDigest(in.get()) != expected->content)
        return changed;
    reached(MoveStep::Verified);

    QString placed = placeUnderFreeName(
        name,
        [&](const QByteArray& target) {
            return renameNoReplace(from.get(), taken.hidden(), folder.fd(), target);
        },
        error);
    if (!placed.isEmpty()) {
        taken.release();
        reached(MoveStep::Placed);
        return {MoveOutcome::Moved, to + placed};
    }
    if (error != EXDEV) return failed;

    // Another file system: copy, place the copy, then remove what was taken.
    Copy copy(folder.fd());
    uint64_t digest = 0;
    if (!copy.fill(in.get(), st, digest)) return failed;
    if (identityOf(in.get()) != now || (checkContent && digest != *expected->content))
        return changed;
    reached(MoveStep::Copied);
    placed = copy.place(name);
    if (placed.isEmpty()) return failed;
    ::fsync(folder.fd()); // a path-only descriptor cannot be flushed: then the system decides
    reached(MoveStep::Placed);
    if (!removeIfSame(from.get(), taken.hidden(), takenEntry)) {
        copy.remove(placed);
        return {MoveOutcome::DeleteFailed, {}};
    }
    taken.release();
    reached(MoveStep::Removed);
    return {MoveOutcome::Moved, to + placed};
}
