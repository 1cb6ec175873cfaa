// Name patterns: matching and the listing of a folder.
#include "util/name_pattern.h"

#include "tests/support/file_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(NamePattern, MatchesIgnoringCase) {
    const QString pattern = QStringLiteral("*.LZH;*.X");
    struct Row {
        const char* name;
        bool matches;
    };
    const Row rows[] = {{"sample.lzh", true}, {"A.TAR.LZH", true}, {"a.Lzh", true},
                        {"a.lzh.bak", false}, {"lzh", false},      {"b.x", true},
                        {"b.xx", false},      {".lzh", true}};
    for (const Row& row : rows)
        EXPECT_EQ(patternMatches(pattern, QString::fromLatin1(row.name)), row.matches) << row.name;
}

TEST(NamePattern, ListsRegularVisibleMatchingFilesSorted) {
    QTemporaryDir dir;
    for (const char* name : {"b.lzh", "C.LZH", "a.arj", ".hidden.lzh", "notes.txt", "名前.lzh"}) {
        QFile f(dir.path() + u'/' + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.lzh")));
    const QString d = dir.path() + u'/';
    EXPECT_EQ(patternFiles(dir.path(), QStringLiteral("*.LZH;*.ARJ")),
              (QStringList{d + "C.LZH", d + "a.arj", d + "b.lzh", d + "名前.lzh"}));
    EXPECT_TRUE(patternFiles(dir.path(), QStringLiteral("abcdzyxw.___")).isEmpty());
    EXPECT_TRUE(patternFiles(d + "missing", QStringLiteral("*.LZH")).isEmpty());
}

// Every name of the table is listed and matched by its extension, whatever its bytes; only the
// extension decides, also when a carried byte comes right before it.
TEST(NamePattern, ListsNamesThatAreNotUtf8) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList expected;
    for (const NamedBytes& row : fileNameTable()) {
        expected << dir.makeFile(row.bytes + ".lzh", "");
        ASSERT_FALSE(dir.makeFile(row.bytes + ".txt", "").isEmpty());
        ASSERT_FALSE(dir.makeFile(row.bytes + ".lzh\x81", "").isEmpty());
    }
    expected.sort();
    EXPECT_EQ(patternFiles(dir.path(), QStringLiteral("*.LZH;*.ARJ")), expected);
    EXPECT_TRUE(patternMatches(u"*.LZH"_qs, decodeFileName("\x83\x5C.lzh")));
    EXPECT_TRUE(patternMatches(u"?.LZH"_qs, decodeFileName("\xFF.LZH")));
    EXPECT_FALSE(patternMatches(u"*.LZH"_qs, decodeFileName("a.LZ\xFF")));
}

} // namespace
