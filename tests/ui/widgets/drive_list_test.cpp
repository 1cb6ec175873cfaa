#include "ui/widgets/drive_list.h"

#include "tests/support/file_names.h"
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DriveList, TheDriveOfAPathIsTheFileSystemHoldingIt) {
    QTemporaryDir dir;
    EXPECT_EQ(DriveList::driveOf(dir.path()), QStorageInfo(dir.path()).rootPath());
    EXPECT_EQ(DriveList::driveOf("/"), "/");
    EXPECT_EQ(DriveList::driveOf(dir.path() + "/gone/deeper"), QString());
    EXPECT_EQ(DriveList::driveOf(QString()), QString());
}

TEST(DriveList, ListsTheRootAndSelectsTheDriveOfAPath) {
    QTemporaryDir dir;
    DriveList list;
    EXPECT_GE(list.findData("/"), 0);
    QSignalSpy changes(&list, &DriveList::driveChanged);
    ASSERT_TRUE(list.setDrive(dir.path()));
    EXPECT_EQ(list.drive(), DriveList::driveOf(dir.path()));
    EXPECT_EQ(list.currentData().toString(), list.drive());
    EXPECT_EQ(changes.count(), 1);
    list.setDrive(dir.path()); // the same drive again: no change
    EXPECT_EQ(changes.count(), 1);
}

TEST(DriveList, RefusesAPathOnNoFileSystem) {
    DriveList list;
    ASSERT_TRUE(list.setDrive("/"));
    QSignalSpy changes(&list, &DriveList::driveChanged);
    EXPECT_FALSE(list.setDrive("/no/such/folder/anywhere"));
    EXPECT_EQ(list.drive(), "/");
    EXPECT_EQ(changes.count(), 0);
}

TEST(DriveList, UserChoiceSignalsAndEnterIsReported) {
    DriveList list;
    list.setDrive("/");
    QSignalSpy enters(&list, &DriveList::returnPressed);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(enters.count(), 1);
    if (list.count() < 2) GTEST_SKIP() << "only one mounted file system here";
    QSignalSpy changes(&list, &DriveList::driveChanged);
    const int other = list.currentIndex() == 0 ? 1 : 0;
    list.setCurrentIndex(other);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(list.drive(), list.itemData(other).toString());
}

TEST(DriveList, TheDriveOfAPathWhoseNameIsNotUtf8) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.makeFolder(kShiftJisFolder);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(DriveList::driveOf(folder), QStorageInfo(dir.path()).rootPath());
    EXPECT_EQ(DriveList::driveOf(folder + u'/' + decodeFileName("gone\xFF")), QString());
}

} // namespace
