// The INI store on temporary files: exact text values, case-insensitive keys, what else is in
// the file survives, deletion, and a write that cannot happen leaves the old file whole.
#include "app/settings_store.h"
#include "read_only_folder.h"
#include "util/file_name.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void makeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class SettingsStoreTest : public testing::Test {
  protected:
    QTemporaryDir dir_;
    const QString path_ = dir_.path() + u"/TESSAR.INI"_qs;
};

TEST_F(SettingsStoreTest, MissingFileGivesDefaultsAndIsNotCreated) {
    SettingsStore store(path_);
    EXPECT_EQ(store.read(u"Lzh_Opt"_qs, u"t -+ -y1 -gm1"_qs), u"t -+ -y1 -gm1"_qs);
    EXPECT_EQ(store.read(u"Dir_In"_qs, QString()), QString());
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(SettingsStoreTest, TextValuesReadBackExactly) {
    const QString values[] = {
        u""_qs,
        u"t -+ -y1 -gm1"_qs,
        u"   leading blanks"_qs,
        u"trailing blanks  "_qs,
        u"\ttabs\t"_qs,
        u" "_qs,
        u"\"quoted\""_qs,
        u"\""_qs,
        u"say \"hi\" twice"_qs,
        u"C:\\temp\\n"_qs,
        u"\" C:\\temp\\n \""_qs,
        u"two\nlines"_qs,
        u"carriage\rreturn\r\n"_qs,
        u"; not a comment"_qs,
        u"# nor this"_qs,
        u"Lzh = False"_qs,
        u"[Other]"_qs,
        u"<<<END_OF_TEXT"_qs,
        u"ＭＳ 明朝"_qs,
        u"　全角の空白　"_qs,
        u"/home/ユーザー/データ フォルダ"_qs,
    };
    {
        SettingsStore store(path_);
        for (int i = 0; i < int(std::size(values)); ++i) {
            const QString key = u"Key_%1"_qs.arg(i);
            store.write(key, values[i]);
            EXPECT_EQ(store.read(key, u"absent"_qs), values[i]) << "same store, row " << i;
        }
        ASSERT_TRUE(store.commit());
    }
    const SettingsStore reopened(path_);
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(reopened.read(u"Key_%1"_qs.arg(i), u"absent"_qs), values[i]) << "row " << i;
}

TEST_F(SettingsStoreTest, PlainValuesAreWrittenAsTheyAreInUtf8) {
    SettingsStore store(path_);
    store.write(u"Font_Name"_qs, u"ＭＳ 明朝"_qs);
    store.write(u"Lzh_Opt"_qs, u"t -+ -y1 -gm1"_qs);
    ASSERT_TRUE(store.commit());
    const QByteArray text = contents(path_);
    EXPECT_TRUE(text.startsWith("[Tessarine Win16]")) << text.constData();
    EXPECT_TRUE(text.contains("Font_Name = \xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D\n"));
    EXPECT_TRUE(text.contains("Lzh_Opt = t -+ -y1 -gm1\n"));
}

TEST_F(SettingsStoreTest, KeysAndSectionAreCaseInsensitive) {
    makeFile(path_, "[tessarine win16]\nfont_size=9\n");
    SettingsStore store(path_);
    EXPECT_EQ(store.read(u"Font_Size"_qs, u"10"_qs), u"9"_qs);
    store.write(u"FONT_SIZE"_qs, u"12"_qs);
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(contents(path_), "[tessarine win16]\nfont_size = 12\n");
}

TEST_F(SettingsStoreTest, OtherSectionsAndCommentsSurviveAWrite) {
    makeFile(path_, "; written by hand\n"
                    "[Other Program]\n"
                    "Window=3\n"
                    "\n"
                    "; our section\n"
                    "[Tessarine Win16]\n"
                    "; the size in points\n"
                    "Font_Size=9\n"
                    "Main_Left=100\n");
    SettingsStore store(path_);
    store.write(u"Font_Size"_qs, u"8"_qs);
    store.write(u"Lzh"_qs, u"True"_qs);
    ASSERT_TRUE(store.commit());
    const QByteArray text = contents(path_);
    for (const char* kept :
         {"; written by hand\n", "[Other Program]\n", "Window = 3\n", "; our section\n",
          "; the size in points\nFont_Size = 8\n", "Main_Left = 100\n", "Lzh = True\n"})
        EXPECT_TRUE(text.contains(kept)) << kept << " missing from:\n" << text.constData();
    EXPECT_FALSE(text.contains("Font_Size = 9"));
    EXPECT_EQ(SettingsStore(path_).read(u"Window"_qs, u"absent"_qs), u"absent"_qs)
        << "a key of another section is not ours";
}

TEST_F(SettingsStoreTest, WriteCreatesTheFolder) {
    const QString nested = dir_.path() + u"/設定/tessarine/TESSAR.INI"_qs;
    SettingsStore store(nested);
    store.write(u"Lzh"_qs, u"True"_qs);
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(SettingsStore(nested).read(u"Lzh"_qs, QString()), u"True"_qs);
}

TEST_F(SettingsStoreTest, DeleteAllRemovesTheFile) {
    SettingsStore store(path_);
    store.write(u"Lzh"_qs, u"False"_qs);
    ASSERT_TRUE(store.commit());
    ASSERT_TRUE(store.deleteAll());
    EXPECT_FALSE(QFile::exists(path_));
    EXPECT_EQ(store.read(u"Lzh"_qs, u"absent"_qs), u"absent"_qs);
    EXPECT_EQ(SettingsStore(path_).read(u"Lzh"_qs, u"absent"_qs), u"absent"_qs);
    EXPECT_TRUE(store.deleteAll()) << "nothing to delete is no failure";
}

TEST_F(SettingsStoreTest, FailedWriteLeavesTheOldFileWhole) {
    const QByteArray old = "; keep me\n[Tessarine Win16]\nFont_Size = 9\n";
    makeFile(path_, old);
    SettingsStore store(path_);
    {
        ReadOnlyFolder readOnly(dir_.path());
        if (!readOnly.holds()) GTEST_SKIP() << "this user can write into a read-only folder";
        store.write(u"Font_Size"_qs, u"12"_qs);
        EXPECT_FALSE(store.commit());
        store.write(u"Lzh"_qs, u"True"_qs);
        EXPECT_FALSE(store.commit());
    }
    EXPECT_EQ(contents(path_), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{u"TESSAR.INI"_qs})
        << "no temporary file left behind";
}

TEST_F(SettingsStoreTest, WriteFailsWhenTheFolderCannotBeMade) {
    makeFile(dir_.path() + u"/file"_qs, "x");
    SettingsStore store(dir_.path() + u"/file/TESSAR.INI"_qs);
    store.write(u"Lzh"_qs, u"True"_qs);
    EXPECT_FALSE(store.commit());
}

TEST_F(SettingsStoreTest, WritesReachTheFileOnlyAtCommit) {
    const QByteArray old = "[Tessarine Win16]\nFont_Size = 9\n";
    makeFile(path_, old);
    SettingsStore store(path_);
    store.write(u"Font_Size"_qs, u"12"_qs);
    store.write(u"Lzh"_qs, u"True"_qs);
    EXPECT_EQ(store.read(u"Font_Size"_qs, QString()), u"12"_qs);
    EXPECT_EQ(contents(path_), old);
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(contents(path_), "[Tessarine Win16]\nFont_Size = 12\nLzh = True\n");
}

TEST_F(SettingsStoreTest, WritesLeftPendingByAFailedCommitGoInTheNext) {
    SettingsStore store(path_);
    store.write(u"Lzh"_qs, u"True"_qs);
    {
        ReadOnlyFolder readOnly(dir_.path());
        if (!readOnly.holds()) GTEST_SKIP() << "this user can write into a read-only folder";
        ASSERT_FALSE(store.commit());
    }
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(contents(path_), "[Tessarine Win16]\nLzh = True\n");
}

// Sets an environment variable (nullptr: unsets it) for as long as the object lives.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name), saved_(qgetenv(name)) {
        value ? qputenv(name, value) : qunsetenv(name);
    }
    ~ScopedEnv() { saved_.isNull() ? qunsetenv(name_) : qputenv(name_, saved_); }

  private:
    const char* name_;
    QByteArray saved_;
};

// As QStandardPaths names the configuration folder, and by its bytes: a home folder whose name
// is Shift-JIS keeps it.
TEST(SettingsStorePath, IsTessarIniInTheConfigurationFolder) {
    QTemporaryDir config;
    {
        const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData());
        EXPECT_EQ(SettingsStore::defaultPath(), config.path() + u"/TESSAR.INI"_qs);
        EXPECT_EQ(SettingsStore::defaultPath(),
                  QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      u"/TESSAR.INI"_qs);
    }
    const QByteArray home = "/home/\x83\x86\x81\x5B\x83\x55"; // ユーザ
    const ScopedEnv homeEnv("HOME", home.constData());
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        const ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(encodeFileName(SettingsStore::defaultPath()), home + "/.config/TESSAR.INI");
    }
    const ScopedEnv xdgEnv("XDG_CONFIG_HOME", (home + "/conf/").constData());
    EXPECT_EQ(encodeFileName(SettingsStore::defaultPath()), home + "/conf/TESSAR.INI");
}

TEST_F(SettingsStoreTest, TypedValues) {
    struct BoolRow {
        const char* stored;
        bool ifDefaultFalse;
        bool ifDefaultTrue;
    };
    const BoolRow bools[] = {
        {"True", true, true},    {"TRUE", true, true},    {"true", true, true},
        {"-1", true, true},      {"1", true, true},       {"False", false, false},
        {"FALSE", false, false}, {"false", false, false}, {"0", false, false},
        {"abc", false, true},    {"2", false, true},      {"yes", false, true},
        {"", false, true},       {" True ", false, true}, // quoted blanks are kept, so no match
    };
    struct IntRow {
        const char* stored;
        int expected; // with the default 10
    };
    const IntRow ints[] = {{"12", 12}, {"-3", -3},  {"57600", 57600}, {"abc", 10},
                           {"", 10},   {"1.5", 10}, {"12abc", 10}};
    SettingsStore store(path_);
    for (const BoolRow& row : bools) {
        store.write(u"Flag"_qs, QString::fromUtf8(row.stored));
        EXPECT_EQ(readBool(store, u"Flag"_qs, false), row.ifDefaultFalse) << row.stored;
        EXPECT_EQ(readBool(store, u"Flag"_qs, true), row.ifDefaultTrue) << row.stored;
    }
    for (const IntRow& row : ints) {
        store.write(u"Number"_qs, QString::fromUtf8(row.stored));
        EXPECT_EQ(readInt(store, u"Number"_qs, 10), row.expected) << row.stored;
    }
    EXPECT_FALSE(readBool(store, u"Absent"_qs, false));
    EXPECT_TRUE(readBool(store, u"Absent"_qs, true));
    EXPECT_EQ(readInt(store, u"Absent"_qs, 5000), 5000);

    writeBool(store, u"Flag"_qs, true);
    EXPECT_EQ(store.read(u"Flag"_qs, QString()), u"True"_qs);
    writeBool(store, u"Flag"_qs, false);
    EXPECT_EQ(store.read(u"Flag"_qs, QString()), u"False"_qs);
    writeInt(store, u"Number"_qs, -32768);
    EXPECT_EQ(store.read(u"Number"_qs, QString()), u"-32768"_qs);
}

} // namespace
