/*
 * Turns a reason's identifier and its list of parameters into a Japanese sentence. One constant
 * table pairs the identifiers with sentence templates; a hash is built from it on the first lookup
 * and then only read. japaneseReasonText finds its template through japaneseReasonTemplate and
 * fills the numbered places in a single pass, handing the cases it does not translate to
 * reasonText. japaneseReasonIds reads the constant table directly, so it lists the identifiers in
 * the order written there and needs no hash.
 */
#include "check/reason_japanese.h"

#include "check/library_report.h"
#include "util/file_name.h"
#include <QHash>

namespace {

// Each reason of archivers/common/reasons.h in Japanese, {N} for its parameter N, keyed by its
// identifier. The words follow the window's: 格納ファイル a member, 位置 N a byte offset in the
// file, 圧縮サイズ and 元のサイズ a member's packed and original sizes, 参照 an LZ match.
struct Text {
    // The key, compared exactly and with case, so it has to be spelled just as the identifier that
    // arrives with the reason. A spelling that differs does not fail to build: the lookup misses,
    // and japaneseReasonText falls back to reasonText.
    const char16_t* id;
    // Places are numbered from 1, so {1} is params[0]. The numbers follow the order in which the
    // parameters are handed over, not the order in the sentence, since Japanese word order often
    // differs: "data-does-not-decode" uses {1}, {3}, {2}, so the parameters A, 10, 200 read "A
    // のデータ（位置 200 の 10 バイト）を展開できません".
    const char16_t* japanese;
};

// A long sentence is split over adjacent literals, which the language joins with nothing between
// them, so a space wanted at the joint has to stand inside one of the pieces, as after {2} in
// "first-member-data-cut". Braces serve only for the numbered places here. Each identifier should
// stand once: for a repeated one the hash would keep the later sentence, while japaneseReasonIds
// would list it twice. When a reason's parameters change in number or order, its places here have
// to change with them, as nothing in this table checks that the two agree.
constexpr Text kTexts[] = {
    {u"extension-too-small",
     u"位置 {1} のヘッダ: 位置 {2} の拡張ヘッダのサイズ {3} が小さすぎます"},
    {u"extension-past-packed-size",
     u"位置 {1} のヘッダ: 位置 {2} の拡張ヘッダが圧縮サイズを越えています"},
    {u"extensions-over-bound", u"位置 {1} のヘッダ: 拡張ヘッダが {2} バイトを越えています"},
    {u"extension-past-file-end",
     u"位置 {1} のヘッダ: 位置 {2} の拡張ヘッダがファイルの終わりを越えています"},
    {u"extension-unreadable", u"位置 {1} のヘッダ: 拡張ヘッダを読めません"},
    {u"extensions-no-end",
     u"位置 {1} のヘッダ: 位置 {2} からの拡張ヘッダがファイルの中で終わっていません"},
    {u"extensions-past-packed-size",
     u"位置 {1} のヘッダ: 拡張ヘッダが圧縮サイズか {2} バイトを越えています"},
    {u"header-cut", u"位置 {1} のヘッダ: ヘッダの途中でファイルが終わっています"},
    {u"header-size-too-small", u"位置 {1} のヘッダ: ヘッダサイズ {2} が小さすぎます"},
    {u"header-checksum-mismatch",
     u"位置 {1} のヘッダ: チェックサムが 0x{2} で、ヘッダの値 0x{3} と合いません"},
    {u"name-length-past-header",
     u"位置 {1} のヘッダ: 名前の長さ {2} がヘッダサイズ {3} に収まりません"},
    {u"extension-in-header-too-small",
     u"位置 {1} のヘッダ: +{2} の拡張ヘッダのサイズ {3} が小さすぎます"},
    {u"extension-past-header",
     u"位置 {1} のヘッダ: +{2} の拡張ヘッダ（サイズ {3}）がヘッダサイズ {4} を越えています"},
    {u"header-crc-extension-too-small", u"位置 {1} のヘッダ: ヘッダCRCの拡張ヘッダが小さすぎます"},
    {u"header-crc16-mismatch",
     u"位置 {1} のヘッダ: ヘッダのCRCが 0x{2} で、ヘッダの値 0x{3} と合いません"},
    {u"level2-header-cut", u"位置 {1} のレベル2ヘッダ: ヘッダの途中でファイルが終わっています"},
    {u"level2-header-size-too-small", u"位置 {1} のレベル2ヘッダ: ヘッダサイズ {2} が小さすぎます"},
    {u"level2-header-cut-sized",
     u"位置 {1} のレベル2ヘッダ: ヘッダ（サイズ {2}）の途中でファイルが終わっています"},
    {u"level3-header-cut", u"位置 {1} のレベル3ヘッダ: ヘッダの途中でファイルが終わっています"},
    {u"level3-size-width", u"位置 {1} のレベル3ヘッダ: サイズ欄の幅が 4 でなく {2} です"},
    {u"level3-header-size-unbelievable",
     u"位置 {1} のレベル3ヘッダ: ヘッダサイズ {2} はありえない値です"},
    {u"level3-header-cut-sized",
     u"位置 {1} のレベル3ヘッダ: ヘッダ（サイズ {2}）の途中でファイルが終わっています"},
    {u"header-level-unknown", u"位置 {1} のヘッダ: レベルが 0～3 でなく {2} です"},
    {u"end-mark-then-data",
     u"位置 {1} のヘッダ: 格納ファイルの前に終端があり、位置 {2} にデータが続いています"},
    {u"end-mark-then-bytes",
     u"位置 {1} のヘッダ: 格納ファイルの前に終端があり、その後に {2} バイト続いています"},
    {u"first-member-data-cut", u"位置 {1} のヘッダ: 格納ファイルのデータ（位置 {3} から {2} "
                               u"バイト）の途中でファイルが終わっています"},
    {u"read-failed", u"位置 {1} を読めません"},
    {u"header-size-zero", u"位置 {1} のヘッダ: ヘッダサイズが 0 です"},
    {u"data-does-not-decode", u"{1} のデータ（位置 {3} の {2} バイト）を展開できません"},
    {u"length-mismatch", u"展開したのは {1} バイトで、ヘッダの値 {2} と合いません"},
    {u"crc16-mismatch", u"データのCRC-16が 0x{1} で、ヘッダの値 0x{2} と合いません"},
    {u"method-data-does-not-decode",
     u"方式 {1} のデータ（位置 {3} の {2} バイト）を展開できません"},
    {u"crc32-mismatch", u"データのCRC-32が {1} で、ヘッダの値 {2} と合いません"},
    {u"first-header-not-main",
     u"位置 {1} のヘッダ: 最初のヘッダがメインヘッダではありません（ファイル種別 {2}）"},
    {u"data-ends-early", u"元のサイズまで展開する前に圧縮データが終わっています"},
    {u"match-past-original-size", u"参照が格納ファイルの元のサイズを越えています"},
    {u"match-before-first-byte", u"参照が格納ファイルの先頭より前を指しています"},
    {u"data-bytes-unread", u"圧縮データ {2} バイトのうち {1} バイトが読まれずに残っています"},
    {u"header-lead-cut", u"位置 {1} のヘッダ: IDとサイズの途中でファイルが終わっています"},
    {u"header-id-missing", u"位置 {1} のヘッダ: ヘッダID 60 EA がありません"},
    {u"basic-header-too-large", u"位置 {1} のヘッダ: 基本ヘッダのサイズ {2} が {3} を越えています"},
    {u"basic-header-cut", u"位置 {1} のヘッダ: 基本ヘッダの途中でファイルが終わっています"},
    {u"extension-size-cut", u"位置 {1} の拡張ヘッダ: サイズの途中でファイルが終わっています"},
    {u"extension-size-past-file-end",
     u"位置 {1} の拡張ヘッダ: サイズ {2} がファイルの終わりを越えています"},
    {u"extension-read-failed", u"位置 {1} の拡張ヘッダ: 読めません"},
    {u"extension-crc-cut", u"位置 {1} の拡張ヘッダ: CRC-32の途中で切れています"},
    {u"extension-crc32-mismatch",
     u"位置 {1} の拡張ヘッダ: CRC-32が {2} で、ヘッダの値 {3} と合いません"},
    {u"header-crc32-mismatch", u"位置 {1} のヘッダ: CRC-32が {2} で、ヘッダの値 {3} と合いません"},
    {u"first-header-size-wrong",
     u"位置 {1} のヘッダ: 最初のヘッダのサイズ {2} が範囲（{3}～{4}）に合いません"},
    {u"name-comment-past-header",
     u"位置 {1} のヘッダ: 名前とコメントがヘッダの中で終わっていません"},
    {u"end-marker-not-main-header", u"位置 {1} のヘッダ: メインヘッダではなく終端です"},
    {u"search-budget-spent",
     u"候補のヘッダを {1} バイト読むまでに正しいヘッダが見つかりませんでした"},
    {u"no-archive-found", u"ファイルの先頭にも、プログラムの後ろにも、最初の {1} "
                          u"バイトの中にも、この形式の正しいヘッダがありません"},
    {u"no-file-named", u"ファイル名が指定されていません"},
    {u"open-failed", u"ファイルを開けません: {1}"},
    {u"not-regular-file", u"通常のファイルではありません"},
    {u"out-of-memory", u"メモリが足りません"},
    {u"unexpected-failure", u"読み込み中に予期しない失敗がありました"},
    {u"archive-cut-short", u"圧縮ファイルは位置 {1} から始まっていますが終わりが見つかりません: "
                           u"ファイルが途中で切れています"},
    {u"local-header-cut", u"位置 {1} のローカルヘッダ: 途中でファイルが終わっています"},
    {u"local-header-name-cut",
     u"位置 {1} のローカルヘッダ: 名前か拡張フィールドの途中でファイルが終わっています"},
    {u"no-end-record", u"最後の 64 KiB にセントラルディレクトリの終端レコードがありません"},
    {u"local-header-unreadable", u"位置 {1} のローカルヘッダを読めません"},
    {u"data-longer-than-directory", u"展開するとディレクトリの示す {1} バイトより長くなります"},
    {u"length-mismatch-directory", u"展開したのは {1} バイトで、ディレクトリの値 {2} と合いません"},
    {u"crc32-mismatch-directory", u"データのCRC-32が {1} で、ディレクトリの値 {2} と合いません"},
    {u"directory-entry-unreadable", u"ディレクトリの {1} 番目の項目を読めません"},
    {u"directory-entry-cut", u"ディレクトリが {1} 番目の項目の途中で終わっています"},
    {u"directory-entry-signature", u"ディレクトリの {1} 番目の項目がシグネチャで始まっていません"},
    {u"directory-entry-zip64-missing",
     u"ディレクトリの {1} 番目の項目: すべて 1 のサイズか位置に zip64 の値がありません"},
    {u"directory-entries-over-count",
     u"ディレクトリに終端レコードの数える {1} 個より多い項目があります"},
    {u"local-header-shared", u"二つの項目が位置 {1} の同じローカルヘッダを指しています"},
    {u"local-header-past-directory",
     u"ディレクトリの {1} 番目の項目: 位置 {2} のローカルヘッダが位置 {3} "
     u"のディレクトリより後ろにあります"},
    {u"member-overlaps-next", u"ディレクトリの {1} 番目の項目: 位置 {2} のローカルヘッダと {3} "
                              u"バイトのデータが位置 {4} からのものと重なっています"},
    {u"directory-changed", u"読んでいる間にディレクトリが変わりました"},
    {u"local-header-overlaps-next", u"位置 {1} のローカルヘッダが次のものの前に収まりません"},
    {u"local-header-signature",
     u"ディレクトリが示す位置 {1} にローカルヘッダのシグネチャがありません"},
    {u"local-header-flags-differ", u"位置 {1} のローカルヘッダのフラグ {2} がディレクトリの {3} "
                                   u"と違います（暗号化かデータディスクリプタ）"},
    {u"local-header-method-differs",
     u"位置 {1} のローカルヘッダの方式 {2} がディレクトリの {3} と違います"},
    {u"local-member-overlaps-next", u"位置 {1} のローカルヘッダ（{2} バイト）と {3} "
                                    u"バイトのデータが位置 {4} からのものと重なっています"},
    {u"local-header-name-differs",
     u"位置 {1} のローカルヘッダがディレクトリと別のファイル名を示しています"},
    {u"local-header-zip64-missing",
     u"位置 {1} のローカルヘッダ: すべて 1 のサイズに zip64 の値がありません"},
    {u"local-header-fields-differ", u"位置 {1} のローカルヘッダのCRC-32 {2} とサイズ {3}/{4} "
                                    u"が、ディレクトリの {5} と {6}/{7} と違います"},
    {u"data-ends-early-sized",
     u"元のサイズ（{1} バイト）まで展開する前に圧縮データが終わっています"},
    {u"stored-length-mismatch", u"無圧縮のデータが {1} バイトで、元のサイズ {2} と合いません"},
    {u"data-bytes-left", u"圧縮データが {1} バイト読まれずに残っています"},
    {u"member-data-unreadable", u"データを読めません"},
    {u"data-ends-inside-stream", u"圧縮ストリームの終わりより前にデータが終わっています"},
    {u"stream-ends-inside-data",
     u"データの終わりより {1} バイト前に圧縮ストリームが終わっています"},
    {u"method-id-invalid", u"位置 {1} のヘッダ: 「{2}」は圧縮方式のIDではありません"},
    {u"member-data-cut", u"位置 {1} のヘッダ: データの途中でファイルが終わっています"},
    {u"damaged-code-tables",
     u"圧縮データが {2} バイト中 {1} バイト目で壊れています: ブロックの符号表が意味をなしません"},
    {u"damaged-no-length-code", u"圧縮データが {2} バイト中 {1} バイト目で壊れています: "
                                u"そこから始まる文字・長さの符号がありません"},
    {u"damaged-no-position-code",
     u"圧縮データが {2} バイト中 {1} バイト目で壊れています: そこから始まる位置の符号がありません"},
    {u"damaged-match-past-window",
     u"圧縮データが {2} バイト中 {1} バイト目で壊れています: 参照が方式の窓より前を指しています"},
    {u"damaged-match-past-size", u"圧縮データが {2} バイト中 {1} バイト目で壊れています: "
                                 u"参照が格納ファイルの元のサイズを越えています"},
    {u"damaged-match-past-dictionary",
     u"圧縮データが {2} バイト中 {1} バイト目で壊れています: 参照が方式の辞書より前を指しています"},
    {u"zip64-end-size-wrong",
     u"zip64 終端レコードのサイズ欄では、ロケータの始まる位置で終わりません"},
    {u"end-disk-contradicts", u"終端レコードのディスク番号が zip64 終端レコードと食い違っています"},
    {u"end-directory-disk-contradicts",
     u"終端レコードのディレクトリのディスクが zip64 終端レコードと食い違っています"},
    {u"end-disk-entries-contradict",
     u"終端レコードのこのディスクの項目数が zip64 終端レコードと食い違っています"},
    {u"end-entries-contradict", u"終端レコードの項目数が zip64 終端レコードと食い違っています"},
    {u"end-directory-size-contradicts",
     u"終端レコードのディレクトリのサイズが zip64 終端レコードと食い違っています"},
    {u"end-directory-offset-contradicts",
     u"終端レコードのディレクトリの位置が zip64 終端レコードと食い違っています"},
    {u"zip64-end-other-disk", u"zip64 終端レコードかそのロケータが別のディスクを示しています"},
    {u"zip64-end-split-entries",
     u"zip64 終端レコードのこのディスクの項目数が圧縮ファイル全体の数と違います"},
    {u"zip64-end-directory-misplaced", u"zip64 終端レコードのディレクトリがその前にありません"},
    {u"zip64-end-entries-over-room",
     u"zip64 終端レコードの項目数がディレクトリに入りきる数を越えています"},
    {u"end-other-disk", u"終端レコードが別のディスクを示しています"},
    {u"end-split-entries", u"終端レコードのこのディスクの項目数が圧縮ファイル全体の数と違います"},
    {u"end-directory-misplaced", u"終端レコードのディレクトリ（位置とサイズ）がその前にありません"},
    {u"end-entries-over-room", u"終端レコードの項目数がディレクトリに入りきる数を越えています"},
    {u"encrypted", u"暗号化されています"},
    {u"unknown-method", u"このライブラリが展開できない方式 {1} で格納されています"},
    {u"nested-depth",
     u"検査していません: {1} 階層下の圧縮ファイルで、上限 (Nested_Depth {2}) を越えています"},
    {u"nested-size", u"検査していません: 圧縮ファイル内の圧縮ファイル1つの上限 {1} MiB "
                     u"(Nested_Size) を越えています"},
    {u"nested-members",
     u"展開していません: 圧縮ファイル内の格納ファイルを上限の {1} 個 (Nested_Members) 調べました"},
    {u"nested-bytes",
     u"展開していません: 圧縮ファイル内で上限の {1} MiB (Nested_Bytes) を展開しました"},
    {u"nested-self", u"再び検査していません: それを格納している圧縮ファイルそのものです"},
    {u"nested-no-memory-to-keep", u"検査していません: 保持するメモリがありません"},
    {u"nested-no-memory-to-read", u"検査していません: 読み込むメモリがありません"},
    {u"nested-no-memory-to-test", u"検査していません: 検査するメモリがありません"},
    {u"nested-skipped", u"{1} 個の格納ファイルをスキップしました"},
    {u"nested-no-reason", u"理由が報告されていません"},
    {u"cab-block-header-past-end", u"フォルダ {1} のデータブロック {2}: 「{4}」の位置 {3} "
                                   u"のヘッダがキャビネットの終わりを越えています"},
    {u"cab-block-data-over-bound", u"フォルダ {1} のデータブロック {2}（「{4}」の位置 {3}）: "
                                   u"データ {5} バイトが上限 {6} を越えています"},
    {u"cab-block-decoded-over-bound", u"フォルダ {1} のデータブロック {2}（「{4}」の位置 {3}）: "
                                      u"展開後の {5} バイトが上限 {6} を越えています"},
    {u"cab-block-past-end", u"フォルダ {1} のデータブロック {2}（「{4}」の位置 {3}）: {5} "
                            u"バイトのデータが位置 {6} のキャビネットの終わりを越えています"},
    {u"cab-block-empty-not-continued",
     u"フォルダ {1} のデータブロック {2}（「{4}」の位置 {3}）: 展開すると 0 "
     u"バイトなのに次のキャビネットに続いていません"},
    {u"cab-block-parts-over-bound",
     u"フォルダ {1} のデータブロック {2}: {3} 個の部分（「{5}」の位置 {4} から）が {6} "
     u"バイトあり、上限 {7} を越えています"},
    {u"cab-block-unreadable", u"フォルダ {1} のデータブロック {2}: データを読めません"},
    {u"cab-block-checksum-mismatch", u"フォルダ {1} のデータブロック {2}（「{4}」の位置 {3}）: "
                                     u"チェックサムが {5} で、ブロックの値 {6} と合いません"},
    {u"cab-folder-part-compressed-otherwise",
     u"フォルダ {1}: 「{2}」にある部分の圧縮形式が違います（形式 {3}、{4} ではありません）"},
    {u"cab-file-past-folder", u"ファイル「{1}」: フォルダ {4} の {2} から {3} "
                              u"バイト目を示していますが、フォルダは {5} バイトです"},
    {u"cab-files-overlap", u"ファイル「{1}」と「{2}」がフォルダ {3} の中で重なっています（{4} から "
                           u"{5} バイト目と {6} から {7} バイト目）"},
    {u"cab-stored-block-size-mismatch", u"フォルダ {1} のデータブロック {2}: 無圧縮のデータが {3} "
                                        u"バイトで、ブロックの値 {4} と合いません"},
    {u"cab-folder-compression-none", u"フォルダ {1}: 存在しない圧縮形式です"},
    {u"cab-prev-names-past-end",
     u"キャビネットのヘッダ: "
     u"前のキャビネットとそのディスクの名前がキャビネットの中で終わっていません"},
    {u"cab-next-names-past-end",
     u"キャビネットのヘッダ: "
     u"次のキャビネットとそのディスクの名前がキャビネットの中で終わっていません"},
    {u"cab-quantum-window-none", u"フォルダ {1}: 2^{2} バイトの Quantum の窓は存在しません"},
    {u"cab-lzx-window-none", u"フォルダ {1}: 2^{2} バイトの LZX の窓は存在しません"},
    {u"cab-compression-type-none", u"フォルダ {1}: 圧縮形式 {2} は存在しません"},
    {u"cab-folder-table-past-end",
     u"フォルダ表（{1} 個のフォルダ）がキャビネットの終わりを越えています"},
    {u"cab-file-entry-past-end",
     u"{2} 個中 {1} 番目のファイル: その項目がキャビネットの終わりを越えています"},
    {u"cab-file-folder-missing",
     u"ファイル「{1}」: フォルダ {2} を示していますが、フォルダは {3} 個です"},
    {u"cab-file-from-prev-unnamed",
     u"ファイル「{1}"
     u"」は前のキャビネットから続いていますが、ヘッダに前のキャビネットの名前がありません"},
    {u"cab-file-to-next-unnamed",
     u"ファイル「{1}"
     u"」は次のキャビネットに続いていますが、ヘッダに次のキャビネットの名前がありません"},
    {u"cab-folder-data-in-tables",
     u"フォルダ {1}: 位置 {2} のデータが、位置 {3} で終わる表の中から始まっています"},
    {u"cab-folder-data-past-end",
     u"フォルダ {1}: 位置 {2} のデータが位置 {3} のキャビネットの終わりより後ろにあります"},
    {u"cab-header-cut",
     u"キャビネットのヘッダの途中でファイルが終わっています（{2} バイト中 {1} バイト）"},
    {u"cab-version-unknown", u"キャビネットのヘッダ: バージョン {1}.{2} は知らないバージョンです"},
    {u"cab-size-too-small", u"キャビネットのヘッダ: {1} バイトのキャビネットは小さすぎます"},
    {u"cab-cut-short", u"キャビネットは {1} バイトですが、ファイルにはそのうち {2} "
                       u"バイトしかありません: ファイルが途中で切れています"},
    {u"cab-reserve-sizes-cut", u"キャビネットのヘッダ: 予約領域のサイズが途中で切れています"},
    {u"cab-header-reserve-over-bound",
     u"キャビネットのヘッダ: {1} バイトのヘッダ予約領域が上限 {2} を越えています"},
    {u"cab-header-reserve-past-end",
     u"キャビネットのヘッダ: {1} バイトの予約領域がキャビネットの終わりを越えています"},
    {u"cab-no-folders", u"キャビネットのヘッダ: フォルダが一つもありません"},
    {u"cab-no-files", u"キャビネットのヘッダ: ファイルが一つもありません"},
    {u"cab-file-table-in-header",
     u"位置 {1} のファイル表が、位置 {2} で終わるヘッダかフォルダ表の中から始まっています"},
    {u"cab-next-missing", u"「{1}」はセットの次のキャビネット「{2}"
                          u"」に続いていますが、そのファイルが同じ場所にありません"},
    {u"cab-prev-missing", u"「{1}」はセットの前のキャビネット「{2}"
                          u"」から続いていますが、そのファイルが同じ場所にありません"},
    {u"cab-next-no-cabinet", u"セットの次のキャビネット「{1}」はキャビネットではありません"},
    {u"cab-prev-no-cabinet", u"セットの前のキャビネット「{1}」はキャビネットではありません"},
    {u"cab-next-damaged", u"セットの次のキャビネット「{1}」のヘッダか表が壊れています"},
    {u"cab-prev-damaged", u"セットの前のキャビネット「{1}」のヘッダか表が壊れています"},
    {u"cab-next-other-set",
     u"次のキャビネット「{1}」はセット {3} の {2} 番目で、セット {5} の {4} 番目ではありません"},
    {u"cab-prev-other-set",
     u"前のキャビネット「{1}」はセット {3} の {2} 番目で、セット {5} の {4} 番目ではありません"},
    {u"cab-next-not-continuing",
     u"次のキャビネット「{1}」が「{2}」から分かれたフォルダの続きになっていません"},
    {u"cab-prev-not-continuing",
     u"前のキャビネット「{1}」が「{2}」に続くフォルダの前半になっていません"},
    {u"cab-folder-blocks-over-bound",
     u"フォルダ {1}: {2} 個のデータブロックは一つのフォルダに入る数を越えています"},
    {u"cab-decoder-out-of-memory", u"{1} の展開にメモリが足りません"},
    {u"cab-decoder-refuses-folder", u"フォルダ {1}: {2} の展開器がこのフォルダを受け付けません"},
    {u"cab-stream-does-not-decode",
     u"フォルダ {1}: {2} のデータが {4} 個中 {3} 番目のデータブロックで壊れています: "
     u"展開できません（{6} バイト中 {5} バイトを展開）"},
    {u"cab-stream-breaks-format",
     u"フォルダ {1}: {2} のデータが {4} 個中 {3} 番目のデータブロックで壊れています: "
     u"形式の規則に反しています（{6} バイト中 {5} バイトを展開）"},
    {u"cab-stream-ends-too-soon",
     u"フォルダ {1}: {2} のデータが {4} 個中 {3} 番目のデータブロックで壊れています: "
     u"データが早く終わっています（{6} バイト中 {5} バイトを展開）"},
    {u"cab-decoder-failed",
     u"フォルダ {1}: {2} のデータが {4} 個中 {3} 番目のデータブロックで壊れています: "
     u"展開器が失敗しました（{6} バイト中 {5} バイトを展開）"},
    {u"cab-stream-ends-early",
     u"フォルダ {1}: {2} のデータが {4} 個中 {3} 番目のデータブロックで壊れています: "
     u"途中で終わっています（{6} バイト中 {5} バイトを展開）"},
    {u"cab-mszip-mark-missing",
     u"フォルダ {1} のデータブロック {2}: MSZIP の印「CK」で始まっていません"},
    {u"cab-inflater-no-dictionary", u"展開器が辞書を受け付けません"},
    {u"cab-deflate-broken", u"フォルダ {1} のデータブロック {2}: {3} バイトを展開したところで "
                            u"deflate のデータが壊れています"},
    {u"cab-block-decodes-to-more", u"フォルダ {1} のデータブロック {2}: 展開すると {3} "
                                   u"バイトより多くなり、ブロックの値 {4} と合いません"},
    {u"cab-block-decodes-to-fewer",
     u"フォルダ {1} のデータブロック {2}: 展開すると {3} バイトで、ブロックの値 {4} と合いません"},
    {u"text", u"{1}"},
};

// Gives the lookup by identifier that the plain array lacks. The reference stays good until the
// statics are destroyed at program exit, so callers may hold an iterator into the hash while they
// copy a value out of it.
const QHash<QString, QString>& table() {
    // A static local is initialised once, on the first call, and the language makes other threads
    // that arrive meanwhile wait for it. Being const, it is never changed afterwards, so lookups
    // from several threads need no lock. Adding entries at run time would break that.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> map;
        // The literals end in a null character, which is where fromUtf16 stops when it is given no
        // length. It copies the characters, so the hash owns its strings. Inserting a key that is
        // already present replaces its value.
        for (const Text& t : kTexts)
            map.insert(QString::fromUtf16(t.id), QString::fromUtf16(t.japanese));
        return map;
    }();
    return texts;
}

} // namespace

// Always gives some text, whether or not the identifier is in the table. With
// "header-size-too-small" and the parameters 0 and 5, the template's {1} and {2} are replaced in
// turn and the result reads "位置 0 のヘッダ: ヘッダサイズ 5 が小さすぎます", provided displayName leaves plain
// digits as they are.
QString japaneseReasonText(const QString& id, const QStringList& params) {
    const std::optional<QString> text = japaneseReasonTemplate(id);
    // Two cases go to reasonText with the identifier and parameters untouched: an identifier that
    // has no Japanese sentence, and "text", whose template is nothing but its first parameter, so
    // there is nothing to translate. Past this line the optional holds a value, which the loop
    // below relies on when it dereferences it without asking again.
    if (!text || id == u"text") return reasonText(id, params);
    // One pass, so that a parameter holding "{2}" stays as it is.
    QString made;
    // Walks the template by UTF-16 units. Copying unit by unit keeps a surrogate pair whole,
    // because neither half can equal a brace. The index also moves inside the body, where a filled
    // place is skipped, so this cannot become a range-based loop as it stands.
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        // The closing brace is looked for only from an opening one. Both "not an opening brace"
        // and "no closing brace after it" come out as -1, which lets the next test treat them
        // alike.
        const qsizetype close = c == u'{' ? text->indexOf(u'}', i) : -1;
        // toInt reports success here. It has to start as false, because toInt is not called at all
        // when there is no pair of braces.
        bool number = false;
        // Takes the digits between the braces. In "位置 {1} のヘッダ" the opening brace is at index 3
        // and the closing one at 5, so mid(4, 1) yields "1" and n is 1. Places of more than one
        // digit work the same way. Empty braces or other text between them leave number false.
        const int n = close > i ? text->mid(i + 1, close - i - 1).toInt(&number) : 0;
        // The range test guards the index below: {0} would read before the list and a number above
        // params.size() past its end. A place that fails it is not dropped but stays visible, so
        // {3} with only two parameters appears in the result as "{3}".
        if (number && n >= 1 && n <= params.size()) {
            // Each parameter passes through displayName, whether it is a number or a name, since
            // the template does not tell them apart; a file name can be among them, as in the
            // "cab-file-" sentences. The template's own words do not pass through it. The result
            // is appended to the output and never scanned again.
            made += displayName(params[n - 1]);
            // Stops on the closing brace, and the loop's increment then steps past it. Setting
            // close + 1 here would swallow the character that follows the place.
            i = close;
        } else {
            // Ordinary characters come here, and so does the opening brace of a place that could
            // not be filled. Only that one brace is copied now; the digits and the closing brace
            // follow in the next rounds as ordinary characters.
            made += c;
        }
    }
    return made;
}

// Returns the sentence with its places unfilled. An unknown identifier gives nullopt rather than
// an empty string, so a caller can tell a missing translation from a text. "text" counts as known
// and gives "{1}", which is why japaneseReasonText has to test for it separately.
std::optional<QString> japaneseReasonTemplate(const QString& id) {
    const auto it = table().constFind(id);
    if (it == table().constEnd()) return std::nullopt;
    // Hands out a QString of its own. Qt shares the characters until one side changes them, so
    // this is cheap, and a caller that edits its copy leaves the hash as it was.
    return *it;
}

// Lists what the table covers, with "text" among the rest. The order is that of kTexts and so the
// same in each run, which the keys of a QHash would not promise.
QStringList japaneseReasonIds() {
    QStringList ids;
    for (const Text& t : kTexts)
        ids << QString::fromUtf16(t.id);
    return ids;
}
