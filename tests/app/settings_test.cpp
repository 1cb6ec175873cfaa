// Setting_Load and Setting_Save against temporary INI files, in a current directory with a
// Japanese name (the folder defaults come from it).
#include "app/settings.h"
#include "app/settings_store.h"
#include "read_only_folder.h"
#include "tests/support/file_names.h"
#include "tests/support/paths.h"
#include "util/file_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string text(const QString& s) {
    return s.toStdString();
}
std::string text(bool b) {
    return b ? "true" : "false";
}

// The 32 stored fields of a record, by key, in the order they are saved.
Fields stored(const Settings& s) {
    const char* names[] = {"Lzh", "Zip", "Arj", "Cab"};
    Fields f;
    for (int i = 0; i < kFormatCount; ++i)
        f.emplace_back(names[i], text(s.formats[i].enabled));
    for (int i = 0; i < kFormatCount; ++i)
        f.emplace_back(std::string(names[i]) + "_Exe", text(s.formats[i].exe));
    f.emplace_back("Lzh_X", text(s[LZH].x));
    f.emplace_back("Lzh_Lha", text(s[LZH].lha));
    for (int i = 0; i < kFormatCount; ++i)
        f.emplace_back(std::string(names[i]) + "_Opt", text(s.formats[i].option));
    f.emplace_back("Dir_In", text(s.Dir_In));
    f.emplace_back("Dir_In_Yuko", text(s.Dir_In_Yuko));
    f.emplace_back("Dir_Out", text(s.Dir_Out));
    f.emplace_back("Dir_Out_Yuko", text(s.Dir_Out_Yuko));
    f.emplace_back("OldDir_In", text(s.OldDir_In));
    for (int i = 0; i < 3; ++i)
        f.emplace_back("Move " + std::to_string(i), text(s.Move[i]));
    f.emplace_back("Font_Name", text(s.Font_Name));
    f.emplace_back("Font_Size", std::to_string(s.Font_Size));
    f.emplace_back("Font_Bold", text(s.Font_Bold));
    f.emplace_back("Font_Italic", text(s.Font_Italic));
    f.emplace_back("Jobs", std::to_string(s.Jobs));
    f.emplace_back("Check_Limit", std::to_string(s.Check_Limit));
    f.emplace_back("Nested_Depth", std::to_string(s.nested.depth));
    f.emplace_back("Nested_Bytes", std::to_string(s.nested.megabytes));
    f.emplace_back("Nested_Members", std::to_string(s.nested.members));
    f.emplace_back("Nested_Size", std::to_string(s.nested.archiveMegabytes));
    return f;
}

// The keys of section "Tessarine Win16" in file order.
std::vector<std::string> keysInFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<std::string> keys;
    bool inSection = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('[')) inSection = line == "[Tessarine Win16]";
        const qsizetype eq = line.indexOf('=');
        if (inSection && eq > 0) keys.push_back(line.left(eq).trimmed().toStdString());
    }
    return keys;
}

class SettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir_.path()).mkdir(u"作業 フォルダ"_qs));
        cwd_ = dir_.path() + u"/作業 フォルダ"_qs;
        ASSERT_TRUE(QDir::setCurrent(cwd_));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    Settings load() const {
        Settings s;
        Setting_Load(s, SettingsStore(path_));
        return s;
    }

    const QString previous_ = QDir::currentPath();
    QTemporaryDir dir_;
    QString cwd_;
    const QString path_ = dir_.path() + u"/TESSAR.INI"_qs;
};

TEST_F(SettingsTest, FirstStartGivesEveryDefault) {
    const std::string cwd = text(cwd_);
    const Fields expected = {
        {"Lzh", "true"},
        {"Zip", "false"},
        {"Arj", "true"},
        {"Cab", "true"},
        {"Lzh_Exe", "false"},
        {"Zip_Exe", "false"},
        {"Arj_Exe", "false"},
        {"Cab_Exe", "false"},
        {"Lzh_X", "false"},
        {"Lzh_Lha", "false"},
        {"Lzh_Opt", "t -+ -y1 -gm1"},
        {"Zip_Opt", "-t"},
        {"Arj_Opt", "t -+ -y1 -hm1"},
        {"Cab_Opt", "-t"},
        {"Dir_In", cwd},
        {"Dir_In_Yuko", "true"},
        {"Dir_Out", cwd},
        {"Dir_Out_Yuko", "false"},
        {"OldDir_In", cwd},
        {"Move 0", "false"},
        {"Move 1", "false"},
        {"Move 2", "false"},
        {"Font_Name", "ＭＳ 明朝"},
        {"Font_Size", "10"},
        {"Font_Bold", "false"},
        {"Font_Italic", "false"},
        {"Jobs", "0"},
        {"Check_Limit", "600"},
        {"Nested_Depth", "0"},
        {"Nested_Bytes", "1024"},
        {"Nested_Members", "100000"},
        {"Nested_Size", "256"},
    };
    // Start from a record that differs everywhere, so that every field must really be filled.
    Settings s;
    for (FormatRecord& r : s.formats)
        r = {!r.enabled, true, true, true, true, u"x"_qs, 250, {}};
    s.Dir_In_Yuko = false;
    s.Dir_Out_Yuko = true;
    s.Move = {true, true, true};
    s.Font_Size = 12;
    s.Font_Bold = s.Font_Italic = true;
    s.Jobs = 3;
    s.Check_Limit = 5;
    s.nested = {2, 1, 1, 1};
    Setting_Load(s, SettingsStore(path_));
    EXPECT_EQ(stored(s), expected);
    EXPECT_TRUE(s[ZIP].available) << "detection results are not the store's business";
    EXPECT_EQ(s[ZIP].version, 250);
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(SettingsTest, FolderDefaultsAreTheCurrentDirectoryWhenRead) {
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const Settings s = load();
    EXPECT_EQ(s.Dir_In, dir_.path());
    EXPECT_EQ(s.Dir_Out, dir_.path());
    EXPECT_EQ(s.OldDir_In, dir_.path());
}

TEST_F(SettingsTest, SaveThenLoadRoundTripsEveryField) {
    using Change = std::function<void(Settings&)>;
    const std::pair<const char*, Change> changes[] = {
        {"Lzh", [](Settings& s) { s[LZH].enabled = false; }},
        {"Zip", [](Settings& s) { s[ZIP].enabled = true; }},
        {"Arj", [](Settings& s) { s[ARJ].enabled = false; }},
        {"Cab", [](Settings& s) { s[CAB].enabled = false; }},
        {"Lzh_Exe", [](Settings& s) { s[LZH].exe = true; }},
        {"Zip_Exe", [](Settings& s) { s[ZIP].exe = true; }},
        {"Arj_Exe", [](Settings& s) { s[ARJ].exe = true; }},
        {"Cab_Exe", [](Settings& s) { s[CAB].exe = true; }},
        {"Lzh_X", [](Settings& s) { s[LZH].x = true; }},
        {"Lzh_Lha", [](Settings& s) { s[LZH].lha = true; }},
        {"Lzh_Opt", [](Settings& s) { s[LZH].option = u"  t -+ -y1"_qs; }},
        {"Zip_Opt", [](Settings& s) { s[ZIP].option = u"-t -q "_qs; }},
        {"Arj_Opt", [](Settings& s) { s[ARJ].option = QString(); }},
        {"Cab_Opt", [](Settings& s) { s[CAB].option = u"\"-t\""_qs; }},
        {"Dir_In", [](Settings& s) { s.Dir_In = u"/home/ユーザー/圧縮 ファイル"_qs; }},
        {"Dir_In_Yuko", [](Settings& s) { s.Dir_In_Yuko = false; }},
        {"Dir_Out", [](Settings& s) { s.Dir_Out = u"  /tmp/異常"_qs; }},
        {"Dir_Out_Yuko", [](Settings& s) { s.Dir_Out_Yuko = true; }},
        {"OldDir_In", [](Settings& s) { s.OldDir_In = u"/"_qs; }},
        {"Move 0", [](Settings& s) { s.Move[0] = true; }},
        {"Move 1", [](Settings& s) { s.Move[1] = true; }},
        {"Move 2", [](Settings& s) { s.Move[2] = true; }},
        {"Font_Name", [](Settings& s) { s.Font_Name = u"ＭＳ ゴシック"_qs; }},
        {"Font_Size", [](Settings& s) { s.Font_Size = 8; }},
        {"Font_Bold", [](Settings& s) { s.Font_Bold = true; }},
        {"Font_Italic", [](Settings& s) { s.Font_Italic = true; }},
        {"Jobs", [](Settings& s) { s.Jobs = 4; }},
        {"Check_Limit", [](Settings& s) { s.Check_Limit = 0; }},
        {"Nested_Depth", [](Settings& s) { s.nested.depth = 3; }},
        {"Nested_Bytes", [](Settings& s) { s.nested.megabytes = 64; }},
        {"Nested_Members", [](Settings& s) { s.nested.members = 10; }},
        {"Nested_Size", [](Settings& s) { s.nested.archiveMegabytes = 1; }},
    };
    const Settings defaults = load();
    for (const auto& [key, change] : changes) {
        Settings saved = defaults;
        change(saved);
        ASSERT_NE(stored(saved), stored(defaults)) << key << " changes nothing";
        QFile::remove(path_);
        {
            SettingsStore store(path_);
            Setting_Save(saved, store);
            ASSERT_TRUE(store.commit());
        }
        EXPECT_EQ(stored(load()), stored(saved)) << key;
    }
}

// The folder keys keep a folder's name byte for byte: for each name of the table the file holds
// the bytes as they are and they read back unchanged, with the store itself in such a folder;
// and the current directory, as the folders' default, keeps its bytes too.
TEST_F(SettingsTest, FolderKeysKeepTheirNamesBytes) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const NamedBytes& row : fileNameTable()) {
        SCOPED_TRACE(row.what);
        const QString folder = dir.makeFolder(row.bytes);
        ASSERT_FALSE(folder.isEmpty());
        const QByteArray bytes = encodeFileName(folder);
        const QString store = folder + u"/TESSAR.INI"_qs;
        Settings saved = load();
        saved.Dir_In = folder;
        saved.Dir_Out = folder + u'/';
        saved.OldDir_In = folder + u"/x"_qs;
        {
            SettingsStore writer(store);
            Setting_Save(saved, writer);
            ASSERT_TRUE(writer.commit());
        }
        const std::optional<QByteArray> file = readWholeFile(store);
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(file->contains("\nDir_In = " + bytes + "\n"));
        EXPECT_TRUE(file->contains("\nDir_Out = " + bytes + "/\n"));
        EXPECT_TRUE(file->contains("\nOldDir_In = " + bytes + "/x\n"));
        Settings loaded;
        Setting_Load(loaded, SettingsStore(store));
        EXPECT_EQ(encodeFileName(loaded.Dir_In), bytes);
        EXPECT_EQ(encodeFileName(loaded.Dir_Out), bytes + '/');
        EXPECT_EQ(encodeFileName(loaded.OldDir_In), bytes + "/x");

        ASSERT_EQ(::chdir(bytes.constData()), 0);
        const Settings fresh = load();
        EXPECT_EQ(encodeFileName(fresh.Dir_In), bytes);
        EXPECT_EQ(encodeFileName(fresh.OldDir_In), bytes);
        ASSERT_TRUE(QDir::setCurrent(cwd_));
    }
}

TEST_F(SettingsTest, SaveWritesAll32KeysEvenWhenNothingChanged) {
    const std::vector<std::string> order = {"Lzh",
                                            "Zip",
                                            "Arj",
                                            "Cab",
                                            "Lzh_Exe",
                                            "Zip_Exe",
                                            "Arj_Exe",
                                            "Cab_Exe",
                                            "Lzh_X",
                                            "Lzh_Lha",
                                            "Lzh_Opt",
                                            "Zip_Opt",
                                            "Arj_Opt",
                                            "Cab_Opt",
                                            "Dir_In",
                                            "Dir_In_Yuko",
                                            "Dir_Out",
                                            "Dir_Out_Yuko",
                                            "OldDir_In",
                                            "Move 0",
                                            "Move 1",
                                            "Move 2",
                                            "Font_Name",
                                            "Font_Size",
                                            "Font_Bold",
                                            "Font_Italic",
                                            "Jobs",
                                            "Check_Limit",
                                            "Nested_Depth",
                                            "Nested_Bytes",
                                            "Nested_Members",
                                            "Nested_Size"};
    SettingsStore store(path_);
    Settings s;
    Setting_Load(s, store);
    Setting_Save(s, store);
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(keysInFile(path_), order);
    Setting_Save(s, store);
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(keysInFile(path_), order) << "a second save adds nothing";
}

TEST_F(SettingsTest, DeleteAllMakesTheNextLoadAFirstStart) {
    const Settings first = load();
    Settings changed = first;
    changed[ZIP].enabled = true;
    changed.Font_Name = u"IPAGothic"_qs;
    {
        SettingsStore store(path_);
        Setting_Save(changed, store);
        ASSERT_TRUE(store.commit());
        ASSERT_EQ(stored(load()), stored(changed));
        ASSERT_TRUE(store.deleteAll());
    }
    EXPECT_EQ(stored(load()), stored(first));
}

TEST_F(SettingsTest, UnconvertibleValuesGiveTheDefault) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Tessarine Win16]\n"
               "Lzh=abc\nZip=yes\nZip_Exe=-1\nArj=0\nCab=2\n"
               "Font_Size=abc\nFont_Bold=TRUE\nFont_Italic=\n"
               "Move0=True\nMove 1=1\n");
    file.close();
    const Settings s = load();
    EXPECT_TRUE(s[LZH].enabled);
    EXPECT_FALSE(s[ZIP].enabled);
    EXPECT_TRUE(s[ZIP].exe);
    EXPECT_FALSE(s[ARJ].enabled);
    EXPECT_TRUE(s[CAB].enabled);
    EXPECT_EQ(s.Font_Size, 10);
    EXPECT_TRUE(s.Font_Bold);
    EXPECT_FALSE(s.Font_Italic);
    EXPECT_FALSE(s.Move[0]) << "the key without the blank is not ours";
    EXPECT_TRUE(s.Move[1]);
}

TEST_F(SettingsTest, FontSizeOutside16BitsGivesTheDefault) {
    const std::pair<const char*, int> rows[] = {
        {"70000", 10}, {"-32769", 10}, {"32768", 10}, {"32767", 32767}, {"-32768", -32768}};
    for (const auto& [size, expected] : rows) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Tessarine Win16]\nFont_Size=") + size + "\n");
        file.close();
        EXPECT_EQ(load().Font_Size, expected) << size;
    }
}

// The time limit is in seconds: a day, or a week, must not fall back to the default.
TEST_F(SettingsTest, CheckLimitTakesSecondsBeyond16Bits) {
    const std::pair<const char*, int32_t> rows[] = {{"86400", 86400},
                                                    {"604800", 604800},
                                                    {"2147483647", 2147483647},
                                                    {"2147483648", 600},
                                                    {"0", 0}};
    for (const auto& [seconds, expected] : rows) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Tessarine Win16]\nCheck_Limit=") + seconds + "\n");
        file.close();
        EXPECT_EQ(load().Check_Limit, expected) << seconds;
    }
    Settings day = load();
    day.Check_Limit = 86400;
    QFile::remove(path_);
    {
        SettingsStore store(path_);
        Setting_Save(day, store);
        ASSERT_TRUE(store.commit());
    }
    EXPECT_EQ(load().Check_Limit, 86400);
}

TEST_F(SettingsTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
    Settings changed = load();
    {
        SettingsStore store(path_);
        Setting_Save(changed, store);
        ASSERT_TRUE(store.commit());
    }
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    changed.Font_Size = 9;
    changed.Dir_In = u"/どこか"_qs;
    {
        SettingsStore store(path_);
        ReadOnlyFolder readOnly(dir_.path());
        if (!readOnly.holds()) GTEST_SKIP() << "this user can write into a read-only folder";
        Setting_Save(changed, store);
        EXPECT_FALSE(store.commit()) << "the failure is told, not dropped";
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
}

// A record unlike the defaults in every field, with values that need quoting.
Settings unusualRecord() {
    Settings s;
    for (FormatRecord& r : s.formats) {
        r.enabled = r.exe = true;
        r.option = u"  -t \\ \"x\" "_qs;
    }
    s[ZIP].enabled = false;
    s[LZH].x = s[LZH].lha = true;
    s[ARJ].option = u"\"t -+\""_qs;
    s[CAB].option = u"一行目\n二行目\r"_qs;
    s.Dir_In = u"/home/ユーザー/圧縮 ファイル"_qs;
    s.Dir_In_Yuko = false;
    s.Dir_Out = u"  /tmp/異常 "_qs;
    s.Dir_Out_Yuko = true;
    s.OldDir_In = u"C:\\TEMP"_qs;
    s.Move = {true, false, true};
    s.Font_Name = u"ＭＳ ゴシック"_qs;
    s.Font_Size = -32768;
    s.Font_Bold = true;
    return s;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below were written by the store as it wrote each key through to the file; a save
// must still give them byte for byte, for a fresh file and over one edited by hand.
TEST_F(SettingsTest, SaveWritesTheFileByteForByteAsBefore) {
    const QString fixtures = sourceDir() + u"/tests/app/fixtures/"_qs;
    const std::pair<QString, QString> rows[] = {
        {QString(), u"saved_fresh.ini"_qs},
        {u"hand_edited.ini"_qs, u"saved_over_hand_edited.ini"_qs},
    };
    for (const auto& [before, after] : rows) {
        QFile::remove(path_);
        if (!before.isEmpty()) {
            ASSERT_TRUE(QFile::copy(fixtures + before, path_));
        }
        SettingsStore store(path_);
        Setting_Save(unusualRecord(), store);
        ASSERT_TRUE(store.commit());
        EXPECT_EQ(contents(path_), contents(fixtures + after)) << after.toStdString();
    }
}

} // namespace
