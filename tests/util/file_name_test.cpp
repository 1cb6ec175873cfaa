// The file-name codec: every byte string survives decode and encode unchanged, valid UTF-8 reads
// as text, every other byte is one carried character that the path functions take as an ordinary
// character, and what a person reads is valid Unicode with \xNN for each carried byte.
#include "util/file_name.h"
#include "util/path.h"

#include "archivers/common/report.h"

#include "tests/support/file_names.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QString carried(unsigned char byte) {
    return QString(QChar(char16_t(0xDC00 + byte)));
}

// "ソフト.LZH" in Shift-JIS: the second byte of ソ (0x83 0x5C) is "\" in ASCII.
const QByteArray kShiftJis("\x83\x5C\x83\x74\x83\x67.LZH");
const QString kShiftJisName =
    carried(0x83) + u'\\' + carried(0x83) + u't' + carried(0x83) + u'g' + u".LZH"_qs;

struct NameRow {
    const char* what;
    QByteArray bytes;
    QString name;  // the decoded name
    QString shown; // displayName of it
};

std::vector<NameRow> nameRows() {
    return {
        {"ASCII", "SAMPLE.LZH", u"SAMPLE.LZH"_qs, u"SAMPLE.LZH"_qs},
        {"UTF-8 Japanese", u"ソフト.lzh"_qs.toUtf8(), u"ソフト.lzh"_qs, u"ソフト.lzh"_qs},
        {"Shift-JIS", kShiftJis, kShiftJisName, u"ソフト.LZH"_qs},
        {"Latin-1", "caf\xE9.zip", u"caf"_qs + carried(0xE9) + u".zip"_qs, u"caf\\xE9.zip"_qs},
        {"lone 0x80", "\x80", carried(0x80), u"\\x80"_qs},
        {"0xFF",
         "a\xFF"
         "b",
         u"a"_qs + carried(0xFF) + u"b"_qs, u"a\\xFFb"_qs},
        {"incomplete UTF-8 at the end", "x.lzh\xE3\x81",
         u"x.lzh"_qs + carried(0xE3) + carried(0x81), u"x.lzh縺"_qs},
        {"incomplete UTF-8 before ASCII",
         "\xE3\x81"
         "A",
         carried(0xE3) + carried(0x81) + u"A"_qs, u"縺A"_qs},
        {"overlong \"/\"",
         "a\xC0\xAF"
         "b",
         u"a"_qs + carried(0xC0) + carried(0xAF) + u"b"_qs, u"aﾀｯb"_qs},
        {"encoded surrogate", "\xED\xB2\x80", carried(0xED) + carried(0xB2) + carried(0x80),
         u"\\xED\\xB2\\x80"_qs},
        {"past U+10FFFF", "\xF4\x90\x80\x80",
         carried(0xF4) + carried(0x90) + carried(0x80) + carried(0x80), u"\\xF4\\x90\\x80\\x80"_qs},
        {"outside the BMP", "\xF0\x9F\x93\xA6.zip", u"\U0001F4E6.zip"_qs, u"\U0001F4E6.zip"_qs},
        {"leading byte-order mark",
         "\xEF\xBB\xBF"
         "a",
         u"\uFEFFa"_qs, u"\uFEFFa"_qs},
        {"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF", u"\uFFFE\uFFFF"_qs, u"\uFFFE\uFFFF"_qs},
        {"empty", "", QString(), QString()},
        // Control characters read \xNN, never act: a forged line, a terminal's commands.
        {"forged result line", u"x\n　この圧縮ファイルは正常です\n.lzh"_qs.toUtf8(),
         u"x\n　この圧縮ファイルは正常です\n.lzh"_qs,
         u"x\\x0A　この圧縮ファイルは正常です\\x0A.lzh"_qs},
        {"escape sequences", "\x1B[2J\x1B]0;t\x07\r\x7F", u"\x1B[2J\x1B]0;t\x07\r\x7F"_qs,
         u"\\x1B[2J\\x1B]0;t\\x07\\x0D\\x7F"_qs},
        {"C1 control in UTF-8",
         "a\xC2\x85\xC2\x9B"
         "b",
         u"a\u0085\u009Bb"_qs, u"a\\x85\\x9Bb"_qs},
        {"line separators", "a\xE2\x80\xA8\xE2\x80\xA9", u"a\u2028\u2029"_qs,
         u"a\\u2028\\u2029"_qs},
        // Format characters read \uNNNN, never reorder or hide: "report\u202Efdp.exe" would read
        // "reportexe.pdf".
        {"right-to-left override",
         "report\xE2\x80\xAE"
         "fdp.exe",
         u"report\u202Efdp.exe"_qs, u"report\\u202Efdp.exe"_qs},
        {"embeddings and their end",
         "\xE2\x80\xAA"
         "a\xE2\x80\xAB"
         "b\xE2\x80\xAC\xE2\x80\xAD",
         u"\u202Aa\u202Bb\u202C\u202D"_qs, u"\\u202Aa\\u202Bb\\u202C\\u202D"_qs},
        {"isolates", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
         u"\u2066\u2067\u2068\u2069"_qs, u"\\u2066\\u2067\\u2068\\u2069"_qs},
        {"marks", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", u"\u200E\u200F\u061C"_qs,
         u"\\u200E\\u200F\\u061C"_qs},
        // Their neighbours are text: the zero-width joiner, and U+206A just past the isolates.
        {"neighbours",
         "\xE2\x80\x8D\xE2\x81\xAA"
         "a",
         u"\u200D\u206Aa"_qs, u"\u200D\u206Aa"_qs},
        {"Shift-JIS with a control", "\x83\x65\n\x83\x58",
         carried(0x83) + u"e\n"_qs + carried(0x83) + u"X"_qs, u"テ\\x0Aス"_qs},
        // Valid UTF-8 (あい) and valid Shift-JIS too: shown as UTF-8.
        {"ambiguous", "\xE3\x81\x82\xE3\x81\x84", u"あい"_qs, u"あい"_qs},
        // Folder by folder: a Shift-JIS name in a folder named in UTF-8.
        {"Shift-JIS in a UTF-8 folder", u"データ/"_qs.toUtf8() + kShiftJis,
         u"データ/"_qs + kShiftJisName, u"データ/ソフト.LZH"_qs},
    };
}

TEST(FileName, TableOfNamesDecodesEncodesAndShows) {
    for (const NameRow& row : nameRows()) {
        SCOPED_TRACE(row.what);
        const QString name = decodeFileName(row.bytes);
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(encodeFileName(name), row.bytes);
        const QString shown = displayName(name);
        EXPECT_EQ(shown, row.shown);
        // Shown text is valid Unicode: it survives UTF-8 unchanged.
        EXPECT_EQ(decodeFileName(shown.toUtf8()), shown); // valid: nothing to carry
    }
}

// Every string of up to two bytes, then random longer ones rich in the bytes UTF-8 cares about.
TEST(FileName, EveryByteStringRoundTrips) {
    QByteArray bytes(2, '\0');
    for (int a = 0; a < 256; ++a) {
        const QByteArray one(1, char(a));
        ASSERT_EQ(encodeFileName(decodeFileName(one)), one) << a;
        for (int b = 0; b < 256; ++b) {
            bytes[0] = char(a);
            bytes[1] = char(b);
            ASSERT_EQ(encodeFileName(decodeFileName(bytes)), bytes) << a << ' ' << b;
        }
    }
    static constexpr unsigned char kInteresting[] = {
        0x00, 0x2E, 0x2F, 0x5C, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
        0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    QRandomGenerator random(14);
    for (int n = 0; n < 20000; ++n) {
        QByteArray text;
        const int length = random.bounded(1, 12);
        for (int i = 0; i < length; ++i)
            text += random.bounded(2) ? char(kInteresting[random.bounded(int(sizeof kInteresting))])
                                      : char(random.bounded(256));
        const QString name = decodeFileName(text);
        ASSERT_EQ(encodeFileName(name), text) << text.toHex().constData();
        ASSERT_EQ(decodeFileName(displayName(name).toUtf8()), displayName(name));
    }
}

// The libraries write member names in their reports as the program shows file names: the same
// escapes for control characters and separators, the same text for Shift-JIS and for bytes that
// convert from neither (a name written on Unix: UTF-8 where it is UTF-8, else Shift-JIS).
TEST(FileName, ShownAsTheLibrariesReportMemberNames) {
    const QByteArray names[] = {
        u"x\n　この圧縮ファイルは正常です\n.lzh"_qs.toUtf8(),
        "\x1B[2J\x1B]0;t\x07\r\x7F",
        "a\xC2\x85\xC2\x9B\xC2\x80"
        "b",
        "a\xE2\x80\xA8\xE2\x80\xA9",
        "report\xE2\x80\xAE"
        "fdp.exe",
        "\xE2\x80\xAA\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C\xE2\x80"
        "\x8D",
        kShiftJis,
        "\x83\x65\n\x83\x58",
        "\x80",
        "a\xFF"
        "b",
        u"ソフト.lzh"_qs.toUtf8(),
    };
    for (const QByteArray& raw : names) {
        SCOPED_TRACE(raw.toHex().constData());
        EXPECT_EQ(displayName(decodeFileName(raw)).toStdString(),
                  arc::displayName(raw.toStdString(), arc::CodePage::UnixOrDos));
    }
    // An archive that names its code page Shift-JIS: controls escaped as well.
    EXPECT_EQ(arc::displayName("\x83\x65\x1B\x83\x58", arc::CodePage::ShiftJis), "テ\\x1Bス");
    EXPECT_EQ(arc::displayName("a\xC2\x85", arc::CodePage::Utf8), "a\\x85");
}

TEST(FileName, ValidUtf8IsTheSameTextQtReads) {
    const QString text = u"データ/ソフト ﬁ\u00e9\U0001D41A.LZH"_qs;
    EXPECT_EQ(decodeFileName(text.toUtf8()), text);
    EXPECT_EQ(encodeFileName(text), text.toUtf8());
}

TEST(FileName, EveryUndecodableByteIsOneCarriedCharacter) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QString name = decodeFileName(QByteArray(1, char(b)));
        ASSERT_EQ(name.size(), 1);
        EXPECT_TRUE(isCarriedByte(name[0]));
        EXPECT_NE(name[0], u'/');
        EXPECT_NE(name[0], u'.');
    }
    EXPECT_FALSE(isCarriedByte(QChar(0xDC7F)));
    EXPECT_FALSE(isCarriedByte(QChar(0xDD00)));
}

// Lone surrogates that no decoded name holds still give valid UTF-8 and valid text.
TEST(FileName, OtherLoneSurrogatesBecomeTheReplacementCharacter) {
    const QString odd = u"a"_qs + QChar(0xD800) + QChar(0xDC00) + QChar(0xDC7F) + u"b"_qs;
    // D800 DC00 is a pair (U+10000); DC7F alone is no carried byte.
    EXPECT_EQ(encodeFileName(odd), QByteArray("a\xF0\x90\x80\x80\xEF\xBF\xBD"
                                              "b"));
    EXPECT_EQ(displayName(odd), u"a\U00010000\uFFFDb"_qs);
    const QString high = u"x"_qs + QChar(0xD83D);
    EXPECT_EQ(encodeFileName(high), QByteArray("x\xEF\xBF\xBD"));
    EXPECT_EQ(displayName(high), u"x\uFFFD"_qs);
}

TEST(FileName, MatchableNameKeepsLengthDotsAndPairs) {
    const QString name = kShiftJisName + u"\U0001F4E6"_qs;
    const QString matchable = matchableName(name);
    EXPECT_EQ(matchable.size(), name.size());
    EXPECT_EQ(matchable, u"\uFFFD\\\uFFFDt\uFFFDg.LZH\U0001F4E6"_qs);
}

TEST(FileName, ArgumentsDecodeAsNames) {
    const char* argv[] = {"tessarine", "/data/\x83\x5C\x83\x74\x83\x67.LZH", "plain.zip", ""};
    const QStringList args = decodeArguments(4, argv);
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], u"/data/"_qs + kShiftJisName);
    EXPECT_EQ(args[1], u"plain.zip"_qs);
    EXPECT_EQ(args[2], QString());
}

// The path functions take carried bytes as ordinary characters: the Shift-JIS "\" byte is a
// character of the name, and no separator or dot is ever found inside a carried byte.
TEST(FileName, PathFunctionsTreatCarriedBytesAsCharacters) {
    const QString folder = u"/old/"_qs + decodeFileName("\x83\x66\x81\x5B\x83\x5E"); // データ
    const QString path = folder + u'/' + kShiftJisName;
    EXPECT_EQ(Name_Get(path), kShiftJisName);
    EXPECT_EQ(Dir_Get(path), folder);
    EXPECT_EQ(Ext_Get(path), u".LZH"_qs);
    EXPECT_EQ(Ext_Get(folder + u"/"_qs + decodeFileName("\x83\x5C\x2E\x83\x67")),
              u"."_qs + carried(0x83) + u"g"_qs);
    EXPECT_EQ(Path_UCase(decodeFileName("caf\xE9.lzh")), u"CAF"_qs + carried(0xE9) + u".LZH"_qs);
    const QString deep = u"/a/"_qs + kShiftJisName + u"/b/c/"_qs + kShiftJisName;
    EXPECT_EQ(Path_Short(deep), u"/a/.../c/"_qs + kShiftJisName);
    EXPECT_EQ(encodeFileName(Path_Short(deep)), QByteArray("/a/.../c/") + kShiftJis);
}

TEST(FileName, FileExistOpensTheNameByItsBytes) {
    const ByteNamedDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const NamedBytes& row : fileNameTable()) {
        SCOPED_TRACE(row.what);
        const QString path = dir.makeFile(row.bytes + ".LZH", "-lh5-");
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(File_Exist(path));
        EXPECT_EQ(displayName(Name_Get(path)), row.shown + u".LZH"_qs);
        // The text Qt makes of the same bytes names another file, or none.
        const QString lossy = QString::fromUtf8(encodeFileName(path));
        if (lossy != path) {
            EXPECT_FALSE(File_Exist(lossy));
        }
    }
}

} // namespace
