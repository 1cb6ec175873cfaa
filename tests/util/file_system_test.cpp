// The file system by the program's names: files and folders whose names are not UTF-8 are
// listed, tested, read and written like any other; nothing is left out of a listing that could
// be an archive.
#include "util/file_system.h"
#include "util/path.h"

#include "tests/support/file_names.h"
#include <QCoreApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList decoded(const std::vector<QByteArray>& names) {
    QStringList list;
    for (const QByteArray& name : names)
        list << decodeFileName(name);
    sortNames(list);
    return list;
}

TEST(FileSystem, ListsEveryNameByKind) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QByteArray> files, folders;
    for (const NamedBytes& row : fileNameTable()) {
        ASSERT_FALSE(dir.makeFile(row.bytes + ".LZH", "-lh5-").isEmpty()) << row.what;
        files.push_back(row.bytes + ".LZH");
        ASSERT_FALSE(dir.makeFolder(row.bytes).isEmpty()) << row.what;
        folders.push_back(row.bytes);
    }
    ASSERT_FALSE(dir.makeFile(".hidden.lzh", "").isEmpty());
    ASSERT_FALSE(dir.makeFolder(".hidden").isEmpty());
    const QByteArray base = dir.bytes() + '/';
    ASSERT_EQ(::symlink("caf\xE9.LZH", (base + "link\xFF.LZH").constData()), 0);
    files.push_back("link\xFF.LZH");
    ASSERT_EQ(::symlink("\x83\x5C\x83\x74\x83\x67", (base + "to\x83\x5C").constData()), 0);
    folders.push_back("to\x83\x5C");
    ASSERT_EQ(::symlink("missing", (base + "dangling\x80.LZH").constData()), 0);
    ASSERT_EQ(::mkfifo((base + "pipe\x80.LZH").constData(), 0600), 0);
    // A link to itself cannot be examined: it may be a file, so it is listed (and then fails).
    ASSERT_EQ(::symlink("loop\x80.LZH", (base + "loop\x80.LZH").constData()), 0);
    files.push_back("loop\x80.LZH");

    EXPECT_EQ(folderEntries(dir.path(), EntryKind::Files), decoded(files));
    EXPECT_EQ(folderEntries(dir.path(), EntryKind::Folders), decoded(folders));
    EXPECT_EQ(folderEntries(dir.path() + u"/nothing"_qs, EntryKind::Files), QStringList());

    for (const NamedBytes& row : fileNameTable()) {
        SCOPED_TRACE(row.what);
        const QString folder = decodeFileName(base + row.bytes);
        const QString file = folder + u".LZH"_qs;
        EXPECT_TRUE(isFile(file));
        EXPECT_FALSE(isFolder(file));
        EXPECT_TRUE(isFolder(folder));
        EXPECT_TRUE(canOpenFolder(folder));
        EXPECT_FALSE(isFile(folder));
        EXPECT_TRUE(pathExists(file));
    }
    const struct {
        QByteArray name;
        bool mayBeFile;
    } kinds[] = {{"caf\xE9.LZH", true},   {"loop\x80.LZH", true},
                 {"link\xFF.LZH", true},  {"dangling\x80.LZH", false},
                 {"pipe\x80.LZH", false}, {"\x83\x5C\x83\x74\x83\x67", false},
                 {"none\x80", false}};
    for (const auto& kind : kinds)
        EXPECT_EQ(mayBeFile(decodeFileName(base + kind.name)), kind.mayBeFile)
            << kind.name.toHex().constData();
    EXPECT_TRUE(pathExists(decodeFileName(base + "dangling\x80.LZH")));
    EXPECT_FALSE(isFile(decodeFileName(base + "dangling\x80.LZH")));
    EXPECT_FALSE(pathExists(decodeFileName(base + "none\x80")));
}

// A folder that can be read but not entered: its entries cannot be examined, and each is listed
// as a file, to be reported when it cannot be opened.
TEST(FileSystem, EntriesThatCannotBeExaminedAreListed) {
    if (::geteuid() == 0) {
        std::printf("left out: running as root, which can examine any entry\n");
        return;
    }
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.makeFolder(kShiftJisFolder);
    ASSERT_FALSE(dir.makeFile(kShiftJisFolder + "/a\xFF.LZH", "").isEmpty());
    const QByteArray bytes = encodeFileName(folder);
    ASSERT_EQ(::chmod(bytes.constData(), 0400), 0);
    EXPECT_EQ(folderEntries(folder, EntryKind::Files), QStringList{decodeFileName("a\xFF.LZH")});
    EXPECT_EQ(folderEntries(folder, EntryKind::Folders), QStringList());
    EXPECT_FALSE(canOpenFolder(folder));
    ::chmod(bytes.constData(), 0700);
}

TEST(FileSystem, ReplacesAndReadsFilesByTheirBytes) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/' + decodeFileName(kShiftJisFolder + "/\x80/x");
    ASSERT_TRUE(makeFolders(folder));
    EXPECT_TRUE(dir.exists(kShiftJisFolder + "/\x80/x"));

    const QString file = folder + u'/' + decodeFileName("TESSAR\xE9.INI");
    EXPECT_FALSE(readWholeFile(file).has_value());
    ASSERT_TRUE(replaceFile(file, "first"));
    EXPECT_EQ(readWholeFile(file), QByteArray("first"));
    const QByteArray bytes = encodeFileName(file);
    ASSERT_EQ(::chmod(bytes.constData(), 0640), 0);
    ASSERT_TRUE(replaceFile(file, "second"));
    EXPECT_EQ(readWholeFile(file), QByteArray("second"));
    struct stat st;
    ASSERT_EQ(::stat(bytes.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Through a link, the file it names is replaced and the link stays a link.
    const QString link = dir.path() + u'/' + decodeFileName("link\xFF");
    ASSERT_EQ(::symlink(bytes.constData(), encodeFileName(link).constData()), 0);
    ASSERT_TRUE(replaceFile(link, "third"));
    EXPECT_EQ(readWholeFile(file), QByteArray("third"));
    ASSERT_EQ(::lstat(encodeFileName(link).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A folder that is not there: nothing is written, nothing is left behind.
    EXPECT_FALSE(replaceFile(dir.path() + u"/none/x"_qs, "x"));
    EXPECT_EQ(folderEntries(folder, EntryKind::Files), QStringList{Name_Get(file)});

    EXPECT_TRUE(removeFile(file));
    EXPECT_FALSE(pathExists(file));
    EXPECT_TRUE(removeFile(file));
}

TEST(FileSystem, AbsolutePathsKeepCarriedBytes) {
    const QString name = decodeFileName(kShiftJisFolder);
    EXPECT_EQ(absolutePath(u"/a/./b/../"_qs + name), u"/a/"_qs + name);
    EXPECT_EQ(absolutePath(name + u"/x"_qs), currentFolder() + u'/' + name + u"/x"_qs);
    EXPECT_EQ(currentFolder(), QDir::currentPath());
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath());
}

} // namespace
