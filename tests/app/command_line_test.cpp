#include "app/command_line.h"

#include "app/settings_store.h"
#include "tests/support/fake_prompter.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct EraseRow {
    QStringList args;
    bool erase;
};

class EraseOption : public testing::TestWithParam<EraseRow> {};

TEST_P(EraseOption, IsOneArgumentSlashUInAnyCase) {
    EXPECT_EQ(isEraseOption(GetParam().args), GetParam().erase);
}

INSTANTIATE_TEST_SUITE_P(Rows, EraseOption,
                         testing::Values(EraseRow{{"/U"}, true}, EraseRow{{"/u"}, true},
                                         EraseRow{{"/U", "x"}, false}, EraseRow{{"/U x"}, false},
                                         EraseRow{{"U"}, false}, EraseRow{{"/UU"}, false},
                                         EraseRow{{}, false}));

class Erase : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        SettingsStore store(path());
        store.write("Lzh", "False");
        ASSERT_TRUE(store.commit());
    }
    QString path() const { return temp.filePath("TESSAR.INI"); }
    QTemporaryDir temp;
    FakePrompter prompter;
};

TEST_F(Erase, YesDeletesTheStore) {
    prompter.questionAnswers = {true};
    SettingsStore store(path());
    eraseSettings(store, prompter);
    EXPECT_EQ(prompter.questions,
              QStringList{QStringLiteral("Tessarineで使用したＩＮＩファイルを削除します")});
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(Erase, NoLeavesTheStoreAsItWas) {
    QFile before(path());
    before.open(QIODevice::ReadOnly);
    const QByteArray bytes = before.readAll();
    prompter.questionAnswers = {false};
    SettingsStore store(path());
    eraseSettings(store, prompter);
    QFile after(path());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST(CommandFiles, KeepOrderAndDuplicatesSkipEmptyAndUnreadableNames) {
    QTemporaryDir temp;
    const QString a = temp.filePath("a b.lzh"), b = temp.filePath("b.lzh");
    QFile(a).open(QIODevice::WriteOnly);
    QFile(b).open(QIODevice::WriteOnly);
    EXPECT_EQ(commandFiles({a, "", "", b, temp.filePath("gone.lzh"), a}), (QStringList{a, b, a}));
    EXPECT_EQ(commandFiles({a, "say\"cheese"}), QStringList{});
    EXPECT_EQ(commandFiles({temp.path()}), QStringList{}); // a folder is not a file
    EXPECT_EQ(commandFiles({}), QStringList{});
}

// A relative name is taken from the current folder and listed as an absolute, clean path.
TEST(CommandFiles, RelativeNamesBecomeAbsolute) {
    QTemporaryDir temp;
    ASSERT_TRUE(QDir(temp.path()).mkpath("sub"));
    const QString a = QDir::cleanPath(temp.filePath("a b.lzh"));
    QFile(a).open(QIODevice::WriteOnly);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.filePath("sub")));
    const QStringList files = commandFiles({"../a b.lzh", "./../sub/../a b.lzh", a});
    QDir::setCurrent(before);
    EXPECT_EQ(files, (QStringList{a, a, a}));
}

} // namespace
