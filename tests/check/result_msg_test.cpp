// Result_Msg over every code that has its own text and the edges of the ranges around them:
// the exact line, the verdict, and exactly one line per call.
#include "check/result_msg.h"
#include "recording_host.h"

#include <gtest/gtest.h>

namespace {

// Checks Result_Msg from two sides that share no data. A table pairs chosen codes with the full
// text and verdict expected of them, each tried on a fresh RecordingHost. A sweep then passes all
// 65536 int16_t values to a single host, checking just the verdict, the line count and the leading
// character, so a code missing from the table is still held to the general rules.
struct Row {
    // Codes from 0x8005 up don't fit a positive int16_t, and list initialisation rejects the
    // narrowing, hence the casts in the table: 0x8005 is 32773, stored as 32773 - 65536 = -32763.
    int16_t code;
    // Zero-terminated UTF-16, as QString::fromUtf16 is given no length.
    const char16_t* line;
    int16_t verdict;
};

TEST(ResultMsg, EveryCodeGivesItsLineAndVerdict) {
    // Positive codes appear as a number within the text (3 gives "3あります"). The fallback text is
    // expected right beside the ranges with their own: at 0x8004 and 0x802C, and at -7, just past
    // -6.
    const Row rows[] = {
        {0, u"　この圧縮ファイルは正常です", 0},
        {1, u"　スキップされるファイルが 1あります", 0},
        {3, u"　スキップされるファイルが 3あります", 0},
        {10, u"　スキップされるファイルが 10あります", 0},
        {32767, u"　スキップされるファイルが 32767あります", 0},
        {-1, u"　検査対象外です", 1},
        {-2, u"　圧縮ファイルで無い又は未対応ファイルです", 1},
        {-3, u"　圧縮ファイルがＣＲＣエラーの可能性があります", 1},
        {-4, u"　圧縮ファイルが異常の可能性があります", 1},
        {int16_t(0x8005), u"　解凍する為のディスクの空きが足りません", 1},
        {int16_t(0x8006), u"　解凍先が書き込みできません", 1},
        {int16_t(0x8007), u"　ユーザーによって解凍をスキップされました", 1},
        {int16_t(0x8008), u"　ファイルの種類が扱える形式以外です", 1},
        {int16_t(0x8009), u"　扱えない格納モードで格納されています", 1},
        {int16_t(0x800A), u"　格納ファイルにパスワードがかかっています", 1},
        {int16_t(0x800B), u"　格納ファイルが対応していないバージョンの形式です", 1},
        {int16_t(0x800C), u"　格納ファイルのチェックサムが合っていません", 1},
        {int16_t(0x800D), u"　解凍時にファイルを開けませんでした", 1},
        {int16_t(0x800E), u"　より新しいファイルが解凍先に存在しています", 1},
        {int16_t(0x800F), u"　ファイルは解凍先に存在していません", 1},
        {int16_t(0x8010), u"　ファイルが解凍先に既に存在しています", 1},
        {int16_t(0x8011), u"　格納ファイル数が限界を越えています", 1},
        {int16_t(0x8012), u"　ディレクトリが作成できません", 1},
        {int16_t(0x8013), u"　解凍中に書き込みエラーが生じました", 1},
        {int16_t(0x8014), u"　ファイルのハフマンコードが壊れています", 1},
        {int16_t(0x8015), u"　ファイルのコメントヘッダが壊れています", 1},
        {int16_t(0x8016), u"　ファイルのヘッダのチェックサムが合っていません", 1},
        {int16_t(0x8017), u"　ファイルのヘッダが壊れています", 1},
        {int16_t(0x8018), u"　ファイルを開く事が出来ません", 1},
        {int16_t(0x8019), u"　ファイル名の指定がされていません", 1},
        {int16_t(0x801A), u"　ファイルの読み込み時に読み込みエラーが出ました", 1},
        {int16_t(0x801B), u"　指定されたファイルはこの圧縮形式ではありません", 1},
        {int16_t(0x801C), u"　コマンド指定が間違っています", 1},
        {int16_t(0x801D), u"　作業用のためのヒープメモリが不足しています", 1},
        {int16_t(0x801E), u"　グローバルメモリが不足しています", 1},
        {int16_t(0x801F), u"　既にDLLが動作中です", 1},
        {int16_t(0x8020), u"　ユーザーによって中断されました", 1},
        {int16_t(0x8021), u"　DLL APIの使用方法が間違っています", 1},
        {int16_t(0x8022), u"　DLL APIの使用方法が間違っています", 1},
        {int16_t(0x8023), u"　DLLでサポートされていない API が使用されました", 1},
        {int16_t(0x8024), u"　日付及び時間の指定形式が間違っています", 1},
        {int16_t(0x8025), u"　作業ファイルがオープンできません", 1},
        {int16_t(0x8026), u"　ディレクトリのパスが長すぎます", 1},
        {int16_t(0x8027), u"　書き込み専用属性の書庫ファイルに対する操作はできません", 1},
        {int16_t(0x8028), u"　すでに同じ名前のファイルが書庫に格納されています", 1},
        {int16_t(0x8029), u"　すでに同じ名前のファイルが書庫に格納されています", 1},
        {int16_t(0x802A), u"　レスポンスファイルの読み込み時にエラーが発生しました", 1},
        {int16_t(0x802B), u"　ファイル名の指定が必要です", 1},
        {-32768, u"　何らかの異常です", 1}, // 0x8000
        {-32767, u"　何らかの異常です", 1},
        {-32766, u"　何らかの異常です", 1},
        {-32765, u"　何らかの異常です", 1},
        {-32764, u"　何らかの異常です", 1}, // 0x8004
        {int16_t(0x802C), u"　何らかの異常です", 1},
        {-1000, u"　何らかの異常です", 1},
        {-5, u"　検査中にライブラリが異常終了しました", 1},
        {-6, u"　検査が制限時間内に終わりませんでした", 1},
        {-7, u"　何らかの異常です", 1},
    };
    for (const Row& row : rows) {
        RecordingHost log;
        EXPECT_EQ(Result_Msg(row.code, log), row.verdict) << row.code;
        // Must be an ASSERT: with no line logged, reading lines[0] below would be out of range.
        ASSERT_EQ(log.lines.size(), 1) << row.code;
        EXPECT_EQ(log.lines[0], QString::fromUtf16(row.line)) << row.code;
    }
}

TEST(ResultMsg, EachCallAppendsExactlyOneLine) {
    RecordingHost log;
    // The counter is an int because an int16_t could never exceed 32767, so the loop would not
    // end.
    for (int code = -32768; code <= 32767; ++code) {
        const int16_t verdict = Result_Msg(int16_t(code), log);
        // The host is never emptied, so the count grows with the code: 1 after -32768, 32769 after
        // 0, 65536 after 32767. Stopping here also keeps back() off an empty list.
        ASSERT_EQ(log.lines.size(), code + 32768 + 1) << code;
        EXPECT_EQ(verdict, code >= 0 ? 0 : 1) << code;
        // U+3000 is the ideographic space that also begins each line in the table.
        EXPECT_TRUE(log.lines.back().startsWith(u'\u3000')) << code;
    }
}

} // namespace
