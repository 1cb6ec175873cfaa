#include "util/path.h"

#include "util/file_name.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Small letters that stay as they are: full-width Latin, Greek and Cyrillic. Upper-casing them
// would change names the user typed in those scripts.
bool keepsCase(char32_t c) {
    return (c >= U'\uFF41' && c <= U'\uFF5A') || (c >= U'\u03B1' && c <= U'\u03C9') ||
           (c >= U'\u0430' && c <= U'\u044F') || c == U'\u0451';
}

} // namespace

QString Path_UCase(const QString& text) {
    // The simple (one-to-one) mapping keeps the length: "ß" stays one character. A lone
    // surrogate (a carried byte of a file name) has no case and stays as it is.
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!keepsCase(c)) c = QChar::toUpper(c);
        result += QStringView(QChar::fromUcs4(c));
    }
    return result;
}

QString Ext_Get(const QString& path, QChar sep) {
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder name.
    if (dot < 0 || dot < path.lastIndexOf(sep)) return {};
    return path.mid(dot);
}

QString Name_Get(const QString& path, QChar sep) {
    const qsizetype last = path.lastIndexOf(sep);
    if (last < 0) return {};
    return path.mid(last + 1);
}

QString Dir_Get(const QString& path, QChar sep) {
    const qsizetype last = path.lastIndexOf(sep);
    if (last < 0) return {};
    // On the platform a leading separator is the root itself, as "C:" stands for "C:\".
    if (last == 0 && sep == kPathSep) return QString(sep);
    QString dir = path.left(last);
    if (dir.size() == 2 && dir[1] == u':') dir += sep;
    return dir;
}

QString withSeparator(const QString& folder, QChar sep) {
    return folder.endsWith(sep) ? folder : folder + sep;
}

QString Path_Short(const QString& path, QChar sep) {
    // The parts are the texts up to and including each separator, plus the text after the last
    // one (empty when the path ends in a separator). Five parts or more keep parts 1 and 2 and
    // the last two; only the separators' positions are needed, so any number of parts is fine.
    if (path.count(sep) < 4) return path;
    const qsizetype headEnd = path.indexOf(sep, path.indexOf(sep) + 1) + 1;
    const qsizetype tailStart = path.lastIndexOf(sep, path.lastIndexOf(sep) - 1) + 1;
    return path.left(headEnd) + QStringLiteral("...") + sep + path.mid(tailStart);
}

bool File_Exist(const QString& path) {
    // A NUL would cut the name short and test another file.
    if (path.isEmpty() || path.contains(QChar(0))) return false;
    // Non-blocking, so that a FIFO cannot hang the caller; only regular files count.
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}
