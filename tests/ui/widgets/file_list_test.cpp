#include "ui/widgets/file_list.h"

#include "tests/support/drawn_text.h"
#include "tests/support/file_names.h"
#include "util/path.h"
#include <QAbstractItemDelegate>
#include <QDir>
#include <QFile>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList shown(const FileList& list) {
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i)->text();
    return names;
}

struct PatternCase {
    const char* pattern;
    QStringList expected;
};

class FileListTest : public testing::TestWithParam<PatternCase> {};

TEST_P(FileListTest, ListsMatchingRegularVisibleFilesSortedByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.lzh", "A.LZH", "c.Zip", "d.arj", "e.txt", ".hidden.lzh", "x.lha"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("folder.lzh");

    FileList list;
    list.setPath(dir.path());
    list.setPattern(QString::fromUtf8(GetParam().pattern));
    EXPECT_EQ(shown(list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FileListTest,
                         testing::Values(PatternCase{"*.LZH", {"A.LZH", "b.lzh"}},
                                         PatternCase{"*.LZH;*.ARJ", {"A.LZH", "b.lzh", "d.arj"}},
                                         PatternCase{"*.ZIP;*.LHA", {"c.Zip", "x.lha"}},
                                         PatternCase{"abcdzyxw.___", {}}));

TEST(FileList, RefreshSeesNewFilesAndAllowsExtendedSelection) {
    QTemporaryDir dir;
    FileList list;
    list.setPattern("*.LZH");
    list.setPath(dir.path());
    EXPECT_EQ(list.count(), 0);
    QFile(dir.filePath("new.lzh")).open(QIODevice::WriteOnly);
    list.refresh();
    EXPECT_EQ(shown(list), QStringList{"new.lzh"});
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
}

// Every name of the table is listed: its item holds the name exactly (the path built from it
// names the file) and is drawn as a person reads it.
TEST(FileList, ListsEveryNameExactlyAndDrawsItReadably) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList names, drawn;
    const std::vector<NamedBytes> rows = sortedFileNameTable();
    for (const NamedBytes& row : rows) {
        ASSERT_FALSE(dir.makeFile(row.bytes + ".lzh", "").isEmpty());
        names << decodeFileName(row.bytes + ".lzh");
        drawn << row.shown + u".lzh"_qs;
    }
    FileList list;
    list.setPattern(u"*.LZH"_qs);
    list.setPath(dir.path());
    ASSERT_EQ(shown(list), names);
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_TRUE(File_Exist(dir.path() + u'/' + list.item(i)->text()));
        EXPECT_EQ(drawnText(list, i), drawn[i]);
    }
}

// A file copied into the shown folder appears by itself; a selected file that is still there stays
// selected, and so does the current entry.
TEST(FileList, FollowsItsFolderAndKeepsTheSelection) {
    QTemporaryDir dir;
    for (const char* name : {"a.lzh", "c.lzh", "d.lzh"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    FileList list;
    list.setPattern("*.LZH");
    list.setPath(dir.path());
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    list.setCurrentRow(2, QItemSelectionModel::NoUpdate);

    QFile(dir.filePath("b.lzh")).open(QIODevice::WriteOnly);
    QFile::remove(dir.filePath("a.lzh"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.count() == 3 && shown(list)[0] == "b.lzh"; }))
        << shown(list).join(' ').toStdString();
    EXPECT_EQ(shown(list), (QStringList{"b.lzh", "c.lzh", "d.lzh"}));
    QStringList selected;
    for (const QListWidgetItem* item : list.selectedItems())
        selected << item->text();
    EXPECT_EQ(selected, QStringList{"d.lzh"});
    EXPECT_EQ(list.currentItem()->text(), "d.lzh");

    // Another folder starts with nothing selected, and the first is no longer followed.
    QTemporaryDir other;
    QFile(other.filePath("d.lzh")).open(QIODevice::WriteOnly);
    list.setPath(other.path());
    EXPECT_TRUE(list.selectedItems().isEmpty());
    QFile(dir.filePath("e.lzh")).open(QIODevice::WriteOnly);
    QTest::qWait(400);
    EXPECT_EQ(shown(list), QStringList{"d.lzh"});
}

} // namespace
