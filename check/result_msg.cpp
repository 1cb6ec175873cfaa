#include "check/result_msg.h"

#include "archivers/common/result_codes.h"
#include <QString>
#include <array>

namespace {

// The texts of the library codes 0x8005 to 0x802B, in code order.
constexpr size_t kLibraryErrors = arc::kLastLibraryError - arc::kFirstLibraryError + 1;
constexpr std::array<const char16_t*, kLibraryErrors> kLibraryTexts{
    u"　解凍する為のディスクの空きが足りません",                 // 0x8005
    u"　解凍先が書き込みできません",                             // 0x8006
    u"　ユーザーによって解凍をスキップされました",               // 0x8007
    u"　ファイルの種類が扱える形式以外です",                     // 0x8008
    u"　扱えない格納モードで格納されています",                   // 0x8009
    u"　格納ファイルにパスワードがかかっています",               // 0x800A
    u"　格納ファイルが対応していないバージョンの形式です",       // 0x800B
    u"　格納ファイルのチェックサムが合っていません",             // 0x800C
    u"　解凍時にファイルを開けませんでした",                     // 0x800D
    u"　より新しいファイルが解凍先に存在しています",             // 0x800E
    u"　ファイルは解凍先に存在していません",                     // 0x800F
    u"　ファイルが解凍先に既に存在しています",                   // 0x8010
    u"　格納ファイル数が限界を越えています",                     // 0x8011
    u"　ディレクトリが作成できません",                           // 0x8012
    u"　解凍中に書き込みエラーが生じました",                     // 0x8013
    u"　ファイルのハフマンコードが壊れています",                 // 0x8014
    u"　ファイルのコメントヘッダが壊れています",                 // 0x8015
    u"　ファイルのヘッダのチェックサムが合っていません",         // 0x8016
    u"　ファイルのヘッダが壊れています",                         // 0x8017
    u"　ファイルを開く事が出来ません",                           // 0x8018
    u"　ファイル名の指定がされていません",                       // 0x8019
    u"　ファイルの読み込み時に読み込みエラーが出ました",         // 0x801A
    u"　指定されたファイルはこの圧縮形式ではありません",         // 0x801B
    u"　コマンド指定が間違っています",                           // 0x801C
    u"　作業用のためのヒープメモリが不足しています",             // 0x801D
    u"　グローバルメモリが不足しています",                       // 0x801E
    u"　既にDLLが動作中です",                                    // 0x801F
    u"　ユーザーによって中断されました",                         // 0x8020
    u"　DLL APIの使用方法が間違っています",                      // 0x8021
    u"　DLL APIの使用方法が間違っています",                      // 0x8022
    u"　DLLでサポートされていない API が使用されました",         // 0x8023
    u"　日付及び時間の指定形式が間違っています",                 // 0x8024
    u"　作業ファイルがオープンできません",                       // 0x8025
    u"　ディレクトリのパスが長すぎます",                         // 0x8026
    u"　書き込み専用属性の書庫ファイルに対する操作はできません", // 0x8027
    u"　すでに同じ名前のファイルが書庫に格納されています",       // 0x8028
    u"　すでに同じ名前のファイルが書庫に格納されています",       // 0x8029
    u"　レスポンスファイルの読み込み時にエラーが発生しました",   // 0x802A
    u"　ファイル名の指定が必要です",                             // 0x802B
};

struct Outcome {
    QString line;
    int16_t verdict;
};

Outcome outcomeOf(int16_t code) {
    switch (code) {
    case 0:
        return {u"　この圧縮ファイルは正常です"_qs, 0};
    case -1:
        return {u"　検査対象外です"_qs, 1};
    case -2:
        return {u"　圧縮ファイルで無い又は未対応ファイルです"_qs, 1};
    case -3:
        return {u"　圧縮ファイルがＣＲＣエラーの可能性があります"_qs, 1};
    case -4:
        return {u"　圧縮ファイルが異常の可能性があります"_qs, 1};
    case -5: // the worker process checking the archive died
        return {u"　検査中にライブラリが異常終了しました"_qs, 1};
    case -6: // the check was stopped at the time limit
        return {u"　検査が制限時間内に終わりませんでした"_qs, 1};
    }
    // The number goes in with one leading blank, where a sign would stand.
    if (code > 0)
        return {u"　スキップされるファイルが "_qs + QString::number(code) + u"あります"_qs, 0};
    // Library codes are compared on their 16-bit pattern (0x8005 reads as -32763); a pattern
    // below 0x8005 wraps round to an index far beyond the table.
    const size_t index = size_t(uint16_t(code)) - arc::kFirstLibraryError;
    if (index < kLibraryTexts.size()) return {QString::fromUtf16(kLibraryTexts[index]), 1};
    return {u"　何らかの異常です"_qs, 1};
}

} // namespace

int16_t Result_Msg(int16_t code, LogSink& log) {
    const Outcome outcome = outcomeOf(code);
    log.AddExec(outcome.line);
    return outcome.verdict;
}

QString Result_Line(int16_t code) {
    return outcomeOf(code).line;
}
