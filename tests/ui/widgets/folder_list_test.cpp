#include "ui/widgets/folder_list.h"

#include "tests/support/file_names.h"
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Tree {
    QTemporaryDir dir;
    QString root;
    Tree() : root(QDir::cleanPath(dir.path())) {
        QDir(root).mkpath("top/b-sub");
        QDir(root).mkpath("top/a-sub");
        QDir(root).mkpath("top/.hidden");
    }
};

TEST(FolderList, ShowsAncestorsOpenFolderThenSortedSubfolders) {
    Tree tree;
    FolderList list;
    const QString top = tree.root + "/top";
    ASSERT_TRUE(list.setPath(top));
    EXPECT_EQ(list.path(), top);
    EXPECT_EQ(list.entryPath(0), "/");
    EXPECT_EQ(list.entryPath(list.openIndex()), top);
    EXPECT_EQ(list.entryPath(list.openIndex() - 1), tree.root);
    EXPECT_EQ(list.entryPath(list.openIndex() + 1), top + "/a-sub");
    EXPECT_EQ(list.entryPath(list.openIndex() + 2), top + "/b-sub");
    EXPECT_EQ(list.count(), list.openIndex() + 3);
    EXPECT_EQ(list.currentRow(), list.openIndex());
    EXPECT_EQ(list.entryPath(list.count()), QString());
}

TEST(FolderList, RefusesAMissingFolderAndKeepsThePath) {
    Tree tree;
    FolderList list;
    ASSERT_TRUE(list.setPath(tree.root));
    QSignalSpy changes(&list, &FolderList::pathChanged);
    EXPECT_FALSE(list.setPath(tree.root + "/gone"));
    EXPECT_FALSE(list.setPath(QString()));
    EXPECT_EQ(list.path(), tree.root);
    EXPECT_EQ(changes.count(), 0);
}

TEST(FolderList, SignalsOnlyRealChanges) {
    Tree tree;
    FolderList list;
    QSignalSpy changes(&list, &FolderList::pathChanged);
    list.setPath(tree.root);
    list.setPath(tree.root + "/");
    list.setPath(tree.root + "/top/..");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toString(), tree.root);
}

TEST(FolderList, EnterOpensHighlightedBackspaceOpensTheEntryAbove) {
    Tree tree;
    FolderList list;
    const QString top = tree.root + "/top";
    list.setPath(top);
    list.setCurrentRow(list.openIndex() + 2);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.path(), top + "/b-sub");
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(list.path(), top);
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(list.path(), tree.root);
}

TEST(FolderList, DoubleClickOpensTheClickedEntry) {
    Tree tree;
    FolderList list;
    list.resize(300, 600);
    list.show();
    list.setPath(tree.root + "/top");
    const QRect rect = list.visualItemRect(list.item(list.openIndex() + 1));
    // A double-click arrives after the press of its first click, as from a real mouse.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(list.path(), tree.root + "/top/a-sub");
}

TEST(FolderList, RefreshSeesNewSubfolders) {
    Tree tree;
    FolderList list;
    list.setPath(tree.root + "/top");
    const int before = list.count();
    QDir(tree.root).mkpath("top/c-sub");
    list.refresh();
    EXPECT_EQ(list.count(), before + 1);
    EXPECT_EQ(list.entryPath(list.count() - 1), tree.root + "/top/c-sub");
}

// Folders of every name of the table are listed, shown readably and opened by their exact name,
// also inside a folder whose own name is Shift-JIS.
TEST(FolderList, ListsAndOpensFoldersOfEveryName) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString top = dir.makeFolder(kShiftJisFolder);
    QStringList paths, texts;
    const std::vector<NamedBytes> rows = sortedFileNameTable();
    FolderList list;
    ASSERT_TRUE(list.setPath(top));
    const QString indent(list.openIndex() * 2 + 2, u' ');
    EXPECT_EQ(list.item(list.openIndex())->text().trimmed(), u"データ"_qs);
    for (const NamedBytes& row : rows) {
        paths << dir.makeFolder(kShiftJisFolder + '/' + row.bytes);
        texts << indent + row.shown;
    }
    list.refresh();
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(rows[size_t(i)].what);
        const int index = list.openIndex() + 1 + i;
        EXPECT_EQ(list.entryPath(index), paths[i]);
        EXPECT_EQ(list.item(index)->text(), texts[i]);
    }
    ASSERT_TRUE(list.setPath(paths[2]));
    EXPECT_EQ(encodeFileName(list.path()), encodeFileName(paths[2]));
    EXPECT_EQ(list.entryPath(list.openIndex() - 1), top);
}

} // namespace

namespace {

// Typing a name highlights the next entry whose name (without its indent) begins so, case-blind;
// nothing is opened.
TEST(FolderList, TypingANameHighlightsTheEntry) {
    QTemporaryDir dir;
    const QString top = QDir::cleanPath(dir.path()) + "/top";
    for (const char* sub : {"mail", "Music", "Photos"})
        QDir(top).mkpath(QString::fromLatin1(sub));
    const struct {
        const char* name;
        QStringList keys; // typed one after another, at once
        const char* highlighted;
    } rows[] = {
        {"one letter, case-blind", {"p"}, "Photos"},
        {"a name typed at once", {"mu"}, "Music"},
        {"the same letter again steps on", {"m", "m"}, "Music"},
        {"the first of those beginning so", {"m"}, "mail"},
        {"nothing begins so", {"z"}, "top"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FolderList list;
        ASSERT_TRUE(list.setPath(top));
        for (const QString& keys : row.keys)
            QTest::keyClicks(&list, keys);
        EXPECT_EQ(list.item(list.currentRow())->text().trimmed(), row.highlighted);
        EXPECT_EQ(list.path(), top);
    }
}

} // namespace
