#pragma once
// The names every file-name test runs through, as bytes, and a temporary folder that can hold
// them. QTemporaryDir removes its folder through Qt's own decoding of names, which cannot name a
// file whose name is not UTF-8, and leaves such files behind; ByteNamedDir removes by bytes.

#include "util/file_name.h"
#include "util/name_order.h"
#include <QByteArray>
#include <QDir>
#include <QString>
#include <algorithm>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct NamedBytes {
    const char* what;
    QByteArray bytes; // a file name without extension
    QString shown;    // how a person reads it
};

// ASCII, UTF-8 Japanese, Shift-JIS (the second byte of ソ is 0x5C, "\" in ASCII), Latin-1, a lone
// 0x80, 0xFF, a name ending in an incomplete UTF-8 sequence (which is Shift-JIS: 縺) and one with
// a bidirectional override. A name that is Shift-JIS throughout is shown decoded, one that is
// neither UTF-8 nor Shift-JIS with \xNN, a format character as \uNNNN.
inline std::vector<NamedBytes> fileNameTable() {
    return {
        {"ASCII", "SAMPLE", u"SAMPLE"_qs},
        {"UTF-8 Japanese", u"ソフト"_qs.toUtf8(), u"ソフト"_qs},
        {"Shift-JIS", "\x83\x5C\x83\x74\x83\x67", u"ソフト"_qs},
        {"Latin-1", "caf\xE9", u"caf\\xE9"_qs},
        {"lone 0x80", "\x80", u"\\x80"_qs},
        {"0xFF", "a\xFF", u"a\\xFF"_qs},
        {"incomplete UTF-8 at the end", "end\xE3\x81", u"end縺"_qs},
        // Would read "reportexe.pdf": the override shows the rest of the name reversed.
        {"right-to-left override",
         "report\xE2\x80\xAE"
         "fdp.exe",
         u"report\\u202Efdp.exe"_qs},
    };
}

// The table in the order a folder listing gives: by the decoded names (no name of the table starts
// another, so an extension after each keeps the order).
inline std::vector<NamedBytes> sortedFileNameTable() {
    std::vector<NamedBytes> rows = fileNameTable();
    std::sort(rows.begin(), rows.end(), [](const NamedBytes& a, const NamedBytes& b) {
        return nameLess(decodeFileName(a.bytes), decodeFileName(b.bytes));
    });
    return rows;
}

// "データ" in Shift-JIS, for folders.
inline const QByteArray kShiftJisFolder("\x83\x66\x81\x5B\x83\x5E");

class ByteNamedDir {
  public:
    // In the temporary folder, or in `base` (another file system, say).
    explicit ByteNamedDir(const QString& base = QDir::tempPath())
        : bytes_(encodeFileName(base) + "/tessarine-names-XXXXXX") {
        valid_ = ::mkdtemp(bytes_.data()) != nullptr;
    }
    ~ByteNamedDir() {
        if (valid_) ::nftw(bytes_.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ByteNamedDir(const ByteNamedDir&) = delete;
    ByteNamedDir& operator=(const ByteNamedDir&) = delete;

    bool isValid() const { return valid_; }
    // The folder as the program holds names.
    QString path() const { return decodeFileName(bytes_); }
    QByteArray bytes() const { return bytes_; }

    // Creates the file (a path relative to the folder, as bytes); returns its full path as the
    // program holds it, or "" when it could not be written.
    QString makeFile(const QByteArray& name, const QByteArray& content) const {
        const QByteArray full = bytes_ + '/' + name;
        const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return {};
        const bool written =
            ::write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size());
        ::close(fd);
        return written ? decodeFileName(full) : QString();
    }
    QString makeFolder(const QByteArray& name) const {
        const QByteArray full = bytes_ + '/' + name;
        return ::mkdir(full.constData(), 0755) == 0 ? decodeFileName(full) : QString();
    }
    // True when the relative path exists on disk with exactly these bytes.
    bool exists(const QByteArray& name) const {
        struct stat st;
        return ::lstat((bytes_ + '/' + name).constData(), &st) == 0;
    }

  private:
    // Goes on past an entry that cannot be removed, so the rest still goes.
    static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
        ::remove(path);
        return 0;
    }

    QByteArray bytes_;
    bool valid_ = false;
};
