/*
 * Hands out the archives of a run one path at a time, so folders and the list are read only as far
 * as the run asks. next() gets its path from nextPath(), which first empties the files of the
 * folder entered last, then goes on down the open levels, then takes the next path of the command
 * line, and turns to the list when those are used up. Because of that order files_ holds the files
 * of one folder at a time.
 */
#include "check/cli/archive_source.h"

#include "check/file_pattern.h"
#include "check/format_switches.h"
#include "util/file_name.h"
#include "util/file_system.h"
#include "util/path.h"
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

ArchiveSource::ArchiveSource(Options options, const Settings& settings,
                             std::function<void(const QString&)> report)
    : options_(std::move(options)), settings_(settings), report_(std::move(report)),
      pattern_(filePattern(settings)) {}

ArchiveSource::~ArchiveSource() {
    // Descriptor 0 is standard input, used for "-" and not opened here, and -1 means nothing was
    // opened, so neither is closed.
    if (listFd_ > 0) ::close(listFd_);
}

bool ArchiveSource::takes(const QString& path, const QString& name) {
    // The pattern sees the bare name, the switches the whole path. A name that no switch would let
    // in is refused without being counted.
    if (pattern_.matches(name)) return true;
    const QStringList off = switchesOff(path, settings_);
    if (!off.isEmpty()) {
        ++leftOut_;
        for (const QString& s : off)
            if (!leftOutSwitches_.contains(s)) leftOutSwitches_ << s;
    }
    return false;
}

void ArchiveSource::enter(const QString& folder) {
    if (!canOpenFolder(folder)) {
        ++unreadable_;
        report_(QStringLiteral("tessarine-check: cannot read the folder ") + folder);
        return;
    }
    const QString base = withSeparator(folder);
    for (const QString& name : folderEntries(folder, EntryKind::Files))
        if (takes(base + name, name)) files_.push_back(base + name);
    // A level is pushed even when the folder has no folders in it; nextPath() then finds next
    // equal to a size of 0 and pops it.
    if (options_.recursive)
        levels_.push_back(Level{base, folderEntries(folder, EntryKind::OwnFolders)});
}

std::optional<QByteArray> ArchiveSource::nextListedName() {
    if (!listOpen_) {
        listOpen_ = true;
        listFd_ =
            options_.filesFrom == u"-"
                ? 0
                : ::open(encodeFileName(options_.filesFrom).constData(), O_RDONLY | O_CLOEXEC);
        // Marking the list as ended keeps the loop below from reading descriptor -1: the buffer is
        // empty, so it returns nothing.
        if (listFd_ < 0) {
            listFailed_ = true;
            listEnded_ = true;
            report_(QStringLiteral("tessarine-check: cannot read the list ") + options_.filesFrom);
        }
    }
    for (;;) {
        // A read may stop in the middle of a name. With "a\nb" buffered, "a" is returned and "b"
        // waits for the rest of its bytes, or for the end of the list.
        const qsizetype end = listBuffer_.indexOf(options_.separator);
        if (end >= 0) {
            QByteArray name = listBuffer_.first(end);
            listBuffer_.remove(0, end + 1);
            return name;
        }
        if (listEnded_) {
            if (listBuffer_.isEmpty()) return std::nullopt;
            return std::exchange(listBuffer_, QByteArray()); // the last name, without its end
        }
        char chunk[65536];
        const ssize_t n = ::read(listFd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            listEnded_ = true;
            continue;
        }
        listBuffer_.append(chunk, n);
    }
}

bool ArchiveSource::ready() const {
    const bool listing = files_.empty() && levels_.empty() && nextPath_ == options_.paths.size();
    if (!listing || !listOpen_ || listEnded_ || listBuffer_.contains(options_.separator))
        return true;
    // A timeout of 0 asks without waiting. A hang-up counts as an event too, so a closed pipe is
    // ready and next() can find its end.
    pollfd list{listFd_, POLLIN, 0};
    return poll(&list, 1, 0) == 1;
}

std::optional<QString> ArchiveSource::nextPath() {
    for (;;) {
        if (!files_.empty()) {
            QString path = std::move(files_.front());
            files_.pop_front();
            return path;
        }
        if (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next == level.folders.size()) {
                levels_.pop_back();
            } else {
                // next moves on before the folder is entered, so the walk resumes with the
                // following sibling once that folder's own tree is done.
                const QString folder = level.base + level.folders[level.next++];
                enter(folder); // may push a level: `level` is not used after it
            }
            continue;
        }
        if (nextPath_ < options_.paths.size()) {
            const QString& path = options_.paths[nextPath_++];
            if (canOpenFolder(path))
                enter(path);
            else
                return path; // a file named is checked as it is
            continue;
        }
        if (options_.filesFrom.isEmpty()) return std::nullopt;
        const std::optional<QByteArray> name = nextListedName();
        if (!name) return std::nullopt;
        if (name->isEmpty()) continue;
        const QString path = absolutePath(decodeFileName(*name));
        if (isFolder(path)) continue; // a list of find's lists the folders too
        if (!mayBeFile(path)) {
            ++unreadable_;
            report_(QStringLiteral("tessarine-check: cannot read ") + path);
            continue;
        }
        const QString fileName = Name_Get(path);
        // As a folder lists it: hidden files are left out.
        if (!fileName.startsWith(u'.') && takes(path, fileName)) return path;
    }
}

std::optional<RunEntry> ArchiveSource::next() {
    std::optional<QString> path = nextPath();
    if (!path) return std::nullopt;
    RunEntry entry{std::move(*path), std::nullopt};
    if (options_.known) {
        // A file whose identity cannot be had keeps an empty known.
        if (const std::optional<FileIdentity> now = identityOf(entry.path))
            entry.known = options_.known->find(entry.path, *now);
    }
    return entry;
}
