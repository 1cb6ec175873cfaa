#include "check/cli/report_file.h"

#include "check/relocation.h"
#include "util/file_name.h"
#include "util/file_system.h"
#include "util/name_pattern.h"
#include "util/path.h"
#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace {

using Node = std::pair<dev_t, ino_t>;

// The device and inode the path names (links followed), if any.
std::optional<Node> nodeOf(const QString& path) {
    struct stat st;
    if (::stat(encodeFileName(path).constData(), &st) != 0) return std::nullopt;
    return Node{st.st_dev, st.st_ino};
}

// The path with its links resolved, where it names something.
QString resolved(const QString& path) {
    char* real = ::realpath(encodeFileName(path).constData(), nullptr);
    if (!real) return absolutePath(path);
    const QString result = decodeFileName(real);
    std::free(real);
    return result;
}

bool isSomethingElse(const QString& path) {
    struct stat st;
    return ::stat(encodeFileName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Whether a path of the command line is the file (a regular file, at `file`), or a folder that
// lists it: its own folder, or with --recursive any folder above it (`folders`, nearest first),
// where the pattern takes its name.
bool listedBy(const QString& named, const Node& file, const std::vector<Node>& folders,
              const QString& name, const NamedPaths& paths) {
    const std::optional<Node> node = nodeOf(named);
    if (!node) return false;
    if (*node == file) return true;
    if (folders.empty() || !isFolder(named) || !patternMatches(paths.pattern, name)) return false;
    const auto last = paths.recursive ? folders.end() : folders.begin() + 1;
    return std::find(folders.begin(), last, *node) != last;
}

} // namespace

ReportFile::ReportFile(const QString& path) : node_(nodeOf(path)) {
    if (isSomethingElse(path))
        direct_.emplace(path);
    else
        replaced_.emplace(path);
}

bool ReportFile::open() {
    return direct_ ? direct_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                   : replaced_->open(QIODevice::WriteOnly);
}

QIODevice& ReportFile::device() {
    if (direct_) return *direct_;
    return *replaced_;
}

void ReportFile::sawArchive(const QString& path) {
    if (replaced_ && node_ && !wasArchive_ && nodeOf(path) == node_) wasArchive_ = true;
}

bool ReportFile::finish() {
    if (replaced_) return !wasArchive_ && replaced_->commit();
    const bool written = direct_->error() == QFileDevice::NoError;
    direct_->close();
    return written;
}

std::optional<QString> outputRefusal(const QString& path, const NamedPaths& named,
                                     const Settings& settings, int16_t depth) {
    const QString target = resolved(path);
    std::vector<Node> folders; // the report's folder, then each one above it
    for (QString folder = Dir_Get(target); !folder.isEmpty();) {
        if (const std::optional<Node> node = nodeOf(folder)) folders.push_back(*node);
        const QString up =
            Dir_Get(folder.size() > 1 && folder.endsWith(u'/') ? folder.chopped(1) : folder);
        if (up == folder) break;
        folder = up;
    }
    // Only a regular file that is there can be an archive of the run.
    const std::optional<Node> file = isSomethingElse(path) ? std::nullopt : nodeOf(path);
    for (const QString& p : named.paths) {
        if (file && listedBy(p, *file, folders, Name_Get(target), named))
            return QStringLiteral("--output would write over an archive of the run: ") + path;
    }
    if (!outputFolder(settings, depth).isOpen() || folders.empty()) return std::nullopt;
    if (folders.front() == nodeOf(settings.Dir_Out))
        return QStringLiteral("--output is in the output folder failed archives are moved to: ") +
               path;
    return std::nullopt;
}
