// Name patterns: matching and the listing of a folder.
#include "util/name_pattern.h"

#include "util/name_order.h"

#include "tests/support/file_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
              (QStringList{d + "a.arj", d + "b.lzh", d + "C.LZH", d + "名前.lzh"}));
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
    sortNames(expected);
    EXPECT_EQ(patternFiles(dir.path(), QStringLiteral("*.LZH;*.ARJ")), expected);
    EXPECT_TRUE(patternMatches(u"*.LZH"_qs, decodeFileName("\x83\x5C.lzh")));
    EXPECT_TRUE(patternMatches(u"?.LZH"_qs, decodeFileName("\xFF.LZH")));
    EXPECT_FALSE(patternMatches(u"*.LZH"_qs, decodeFileName("a.LZ\xFF")));
}

} // namespace

namespace {

// A tree as people keep them: archives at every level, a folder named in Shift-JIS, a link back to
// the top (a loop), a link to a sibling folder, a hidden folder and names the pattern leaves out.
class PatternTree : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* folder : {"top", "top/b", "top/b/deep", "top/a", "top/.hidden"})
            ASSERT_FALSE(dir.makeFolder(folder).isEmpty()) << folder;
        ASSERT_FALSE(dir.makeFolder("top/" + kShiftJisFolder).isEmpty());
        for (const QByteArray& file :
             {QByteArray("top/z.lzh"), QByteArray("top/m.LZH"), QByteArray("top/notes.txt"),
              QByteArray("top/b/b1.arj"), QByteArray("top/b/deep/d.lzh"),
              QByteArray("top/a/a1.lzh"), QByteArray("top/.hidden/h.lzh"),
              "top/" + kShiftJisFolder + "/s.lzh"})
            ASSERT_FALSE(dir.makeFile(file, "x").isEmpty()) << file.constData();
        ASSERT_EQ(::symlink(dir.bytes().constData(), (dir.bytes() + "/top/b/loop").constData()), 0);
        ASSERT_EQ(::symlink("../a", (dir.bytes() + "/top/b/to-a").constData()), 0);
    }
    QStringList walked(const QString& folder, int stopAfter = -1) {
        QStringList files;
        walkPatternTree(folder, QStringLiteral("*.LZH;*.ARJ"), [&](const QString& file) {
            files << file;
            return int(files.size()) != stopAfter;
        });
        return files;
    }
    QString top() const { return dir.path() + "/top"; }
    ByteNamedDir dir;
};

TEST_F(PatternTree, ListsFolderByFolderInNameOrderWithoutFollowingLinks) {
    const QString t = top();
    const QString sjis = t + u'/' + decodeFileName(kShiftJisFolder);
    EXPECT_EQ(walked(t), (QStringList{t + "/m.LZH", t + "/z.lzh", t + "/a/a1.lzh", t + "/b/b1.arj",
                                      t + "/b/deep/d.lzh", sjis + "/s.lzh"}));
    EXPECT_EQ(walked(t, 3), (QStringList{t + "/m.LZH", t + "/z.lzh", t + "/a/a1.lzh"}));
    EXPECT_TRUE(walked(t + "/missing").isEmpty());
}

// A folder that cannot be read is passed over; the rest of the tree is still walked.
TEST_F(PatternTree, SkipsAFolderThatCannotBeRead) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder whatever its permissions";
    const QByteArray locked = dir.bytes() + "/top/b";
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    const QStringList files = walked(top());
    ::chmod(locked.constData(), 0755);
    const QString t = top();
    EXPECT_EQ(files, (QStringList{t + "/m.LZH", t + "/z.lzh", t + "/a/a1.lzh",
                                  t + u'/' + decodeFileName(kShiftJisFolder) + "/s.lzh"}));
}

} // namespace
