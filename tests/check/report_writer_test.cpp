// The report writer over a table of archives: every TSV row, read back by a strict reader, and
// every JSON line, read back by QJsonDocument and the byte rule, gives the same fields, whatever
// bytes the names hold, and no reader that breaks lines at other characters than a newline
// (Python's splitlines) sees more lines than rows.
#include "report_reader.h"
#include "tests/support/file_names.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace report_reader;

struct Row {
    const char* what;
    ArchiveResult result;
};

ArchiveResult checked(const QString& path, std::optional<Format> format, int16_t code,
                      const QString& line, const QString& member = {}, const QString& reason = {},
                      const QString& movedTo = {}) {
    ArchiveResult r;
    r.path = path;
    r.format = format;
    r.verdict = verdictOf(code);
    r.code = code;
    r.result = line;
    r.member = member;
    r.reason = reason;
    r.reasonId = reason.isEmpty() ? QString() : u"crc16-mismatch"_qs;
    r.movedTo = movedTo;
    r.seconds = 0.125;
    r.size = 20480;
    r.modifiedNs = 1'766'304'000'123'456'789; // 2025-12-21T08:00:00.123456789Z
    r.checkedAt = u"2026-12-21T08:00:01.500000000Z"_qs;
    return r;
}

ArchiveResult known(ArchiveResult r) {
    r.known = true;
    return r;
}

ArchiveResult switchedOff(const QString& path) {
    ArchiveResult r = checked(path, std::nullopt, -1, u"検査対象外です"_qs);
    r.verdict = ArchiveVerdict::Off;
    return r;
}

ArchiveResult unchecked(const QString& path) {
    ArchiveResult r;
    r.path = path;
    r.depth = 2;
    return r;
}

// Names as bytes that a reader of a report gets wrong most easily: every character that ends a
// line somewhere, escapes' own characters, invisible and reordering characters, and bytes that
// are not UTF-8 (Latin-1, Shift-JIS, overlong and surrogate forms of UTF-8).
std::vector<NamedBytes> awkwardNames() {
    std::vector<NamedBytes> names = fileNameTable();
    const std::vector<NamedBytes> more = {
        {"tab", "a\tb", {}},
        {"newline", "a\nb", {}},
        {"carriage return", "a\rb", {}},
        {"quote", "say \"hi\"", {}},
        {"backslash before x", "m\\x0Ab", {}},
        {"backslash before u", "m\\u2028", {}},
        {"DEL", "a\x7F", {}},
        {"NEL",
         "a\xC2\x85"
         "b",
         {}},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         {}},
        {"paragraph separator",
         "a\xE2\x80\xA9"
         "b",
         {}},
        {"vertical tab and form feed",
         "a\x0B\x0C"
         "b",
         {}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "bom",
         {}},
        {"right-to-left override", "a\xE2\x80\xAEtxt.exe", {}},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         {}},
        {"UTF-8 surrogate",
         "a\xED\xA0\x80"
         "b",
         {}},
        {"Latin-1 and a tab", "caf\xE9\t", {}},
    };
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

std::vector<Row> table() {
    std::vector<Row> rows = {
        {"sound", checked("/a/sound.lzh", LZH, 0, u"この圧縮ファイルは正常です"_qs)},
        {"skipped files",
         checked("/a/locked.zip", ZIP, 3, u"スキップされるファイルが 3あります"_qs)},
        {"not a check target", checked("/a/notes.txt", std::nullopt, -1, u"検査対象外です"_qs)},
        {"no probe recognised it",
         checked("/a/tool.exe", std::nullopt, -2, u"圧縮ファイルで無い又は未対応ファイルです"_qs)},
        {"final check",
         checked("/a/f.arj", ARJ, -3, u"圧縮ファイルがＣＲＣエラーの可能性があります"_qs)},
        {"depth 0", checked("/a/q.zip", ZIP, -4, u"圧縮ファイルが異常の可能性があります"_qs, {},
                            u"no end of central directory record"_qs)},
        {"member with a quote in its name",
         checked("/a/crc.lzh", LZH, -32756, u"格納ファイルのチェックサムが合っていません"_qs,
                 u"say \"hi\": now.txt"_qs, u"CRC 1A2B, expected 3C4D"_qs)},
        {"worker died", checked("/a/w.zip", ZIP, -5, u"検査中にライブラリが異常終了しました"_qs)},
        {"time limit", checked("/a/t.zip", ZIP, -6, u"検査が制限時間内に終わりませんでした"_qs)},
        {"moved with a name clash",
         checked("/a/in/dup.zip", ZIP, -32748, u"ファイルのハフマンコードが壊れています"_qs,
                 u"text.txt"_qs, u"method 8 data does not decode"_qs, u"/out/dup_1.zip"_qs)},
        {"unchecked after a stop", unchecked(u"/a/later.lzh"_qs)},
        {"format switched off", switchedOff(u"/a/off.zip"_qs)},
        {"taken from an earlier report", known(checked("/a/old.lzh", LZH, 0, u"正常です"_qs))},
        {"modified before 1970",
         [] {
             ArchiveResult r = checked("/a/1969.lzh", LZH, 0, u"正常です"_qs);
             r.modifiedNs = -1'500'000'001; // 1969-12-31T23:59:58.499999999Z
             return r;
         }()},
        {"tab, newline, carriage return, quote, backslash, control",
         checked(u"/a/t\tn\nr\rq\"b\\c\x01\x7F.zip"_qs, ZIP, 0, u"この圧縮ファイルは正常です"_qs,
                 u"m\tn\"\\"_qs, u"r\nx"_qs, u"/o/\t\n\"\\.zip"_qs)},
        {"a backslash before x", checked(u"/a/\\x41.zip"_qs, ZIP, 0, u"ok"_qs)},
    };
    for (const NamedBytes& name : awkwardNames()) {
        const QString path = decodeFileName("/a/" + name.bytes + ".zip");
        const QString moved = decodeFileName("/out/" + name.bytes + "_1.zip");
        rows.push_back({name.what, checked(path, ZIP, -32748, u"壊れています"_qs,
                                           decodeFileName(name.bytes), u"why"_qs, moved)});
    }
    return rows;
}

class ReportWriter : public ::testing::TestWithParam<ReportFormat> {};

// The characters at which Python's str.splitlines() breaks a line, beside "\n".
bool breaksLines(QChar c) {
    return QStringView(u"\r\x0B\x0C\x1C\x1D\x1E\x85\u2028\u2029").contains(c);
}

TEST_P(ReportWriter, EveryRowReadsBackToItsFields) {
    const ReportFormat format = GetParam();
    QByteArray report = reportHeader(format);
    for (const Row& row : table())
        report += reportLine(row.result, format);
    const QString text = QString::fromUtf8(report);
    EXPECT_EQ(text.toUtf8(), report) << "valid UTF-8";
    EXPECT_FALSE(std::any_of(text.begin(), text.end(), breaksLines));
    QList<QByteArray> lines = report.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray()) << "the report ends with a newline";
    if (format == ReportFormat::Tsv) {
        EXPECT_EQ(lines.takeFirst(),
                  "path\tformat\tdepth\tverdict\tcode\tresult\tmember\treason\tmoved_to\tseconds\t"
                  "size\tmtime\tchecked_at\tknown\treason_id");
    }
    const std::vector<Row> rows = table();
    ASSERT_EQ(lines.size(), qsizetype(rows.size())) << "one line per archive";
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const QByteArray line = lines[qsizetype(i)] + '\n';
        const std::optional<ArchiveResult> back =
            format == ReportFormat::Tsv ? readTsvRow(line) : readJsonLine(line);
        ASSERT_TRUE(back.has_value()) << line.toStdString();
        EXPECT_TRUE(*back == rows[i].result) << line.toStdString();
        EXPECT_EQ(encodeFileName(back->path), encodeFileName(rows[i].result.path));
    }
}

// The forms a reader relies on, spelled out: readable text where a name is UTF-8, the bytes where
// it is not, and escapes that cannot be taken for one another.
TEST(ReportWriterForms, EachNameInTheFormItsRuleGives) {
    const struct {
        const char* what;
        QByteArray path;
        ReportFormat format;
        const char* begins;
    } rows[] = {
        {"UTF-8 in JSON", u"/a/ソフト.zip"_qs.toUtf8(), ReportFormat::Json,
         "{\"path\":\"/a/\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.zip\",\"path_bytes\":null,"},
        {"UTF-8 in TSV", u"/a/ソフト.zip"_qs.toUtf8(), ReportFormat::Tsv,
         "/a/\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.zip\tzip\t"},
        {"Latin-1 in JSON", "/a/caf\xE9.zip", ReportFormat::Json,
         "{\"path\":\"/a/caf\\\\xE9.zip\",\"path_bytes\":\"L2EvY2Fm6S56aXA=\","},
        {"Latin-1 in TSV", "/a/caf\xE9.zip", ReportFormat::Tsv, "/a/caf\\xE9.zip\t"},
        {"NEL in JSON", "/a/\xC2\x85.zip", ReportFormat::Json,
         "{\"path\":\"/a/\\u0085.zip\",\"path_bytes\":null,"},
        {"NEL in TSV, a character and not the byte 85", "/a/\xC2\x85.zip", ReportFormat::Tsv,
         "/a/\\u0085.zip\t"},
        {"a backslash before x in TSV", "/a/\\x41.zip", ReportFormat::Tsv, "/a/\\\\x41.zip\t"},
        {"DEL in JSON", "/a/\x7F.zip", ReportFormat::Json, "{\"path\":\"/a/\\u007f.zip\","},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QByteArray line =
            reportLine(checked(decodeFileName(row.path), ZIP, 0, u"ok"_qs), row.format);
        EXPECT_TRUE(line.startsWith(row.begins)) << line.toStdString();
    }
}

// The times of a report to the nanosecond, whatever side of 1970: what --known compares.
TEST(ReportWriterForms, TimesAreUtcToTheNanosecond) {
    const ArchiveResult r = checked(u"/a/t.zip"_qs, ZIP, 0, u"ok"_qs);
    EXPECT_TRUE(reportLine(r, ReportFormat::Json)
                    .contains(",\"size\":20480,\"mtime\":\"2025-12-21T08:00:00.123456789Z\","));
    EXPECT_EQ(reportTime(-1), u"1969-12-31T23:59:59.999999999Z"_qs);
    EXPECT_EQ(reportTime(0), u"1970-01-01T00:00:00.000000000Z"_qs);
    for (const char* bad : {"2025-12-21T08:00:00.123Z", "2025-12-21 08:00:00.123456789Z",
                            "2025-12-21T08:00:00.123456789", "2025-13-21T08:00:00.123456789Z"})
        EXPECT_EQ(reportTimeNs(QString::fromLatin1(bad)), std::nullopt) << bad;
}

// A format character would show the rest of a name reversed in whatever displays the report; a C1
// control would break a line for some readers. Both are escapes, never raw.
TEST(ReportWriterForms, FormatAndC1CharactersAreEscapes) {
    const ArchiveResult r =
        checked(u"/a/report\u202Efdp.exe"_qs, ZIP, 0, u"ok"_qs, u"m\u0085\u2066.txt"_qs);
    const QByteArray tsv = reportLine(r, ReportFormat::Tsv);
    EXPECT_TRUE(tsv.startsWith("/a/report\\u202Efdp.exe\t")) << tsv.constData();
    EXPECT_TRUE(tsv.contains("\tm\\u0085\\u2066.txt\t")) << tsv.constData();
    const QByteArray json = reportLine(r, ReportFormat::Json);
    EXPECT_TRUE(json.startsWith("{\"path\":\"/a/report\\u202efdp.exe\"")) << json.constData();
    EXPECT_TRUE(json.contains("\"member\":\"m\\u0085\\u2066.txt\"")) << json.constData();
}

std::string formatTestName(const ::testing::TestParamInfo<ReportFormat>& info) {
    return info.param == ReportFormat::Tsv ? "Tsv" : "Json";
}

INSTANTIATE_TEST_SUITE_P(Formats, ReportWriter,
                         ::testing::Values(ReportFormat::Tsv, ReportFormat::Json), formatTestName);

} // namespace
