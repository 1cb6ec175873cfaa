// The report writer over a table of archives: every TSV row, read back by a strict reader, and
// every JSON line, read back by QJsonDocument, gives the same fields, whatever bytes the names
// hold; and the failure of a library report, as the fields member and reason take it.
#include "report_reader.h"
#include "tests/support/file_names.h"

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
    for (const NamedBytes& name : fileNameTable()) {
        const QString path = decodeFileName("/a/" + name.bytes + ".zip");
        const QString moved = decodeFileName("/out/" + name.bytes + "_1.zip");
        rows.push_back({name.what, checked(path, ZIP, -32748, u"壊れています"_qs,
                                           decodeFileName(name.bytes), u"why"_qs, moved)});
    }
    return rows;
}

class ReportWriter : public ::testing::TestWithParam<ReportFormat> {};

TEST_P(ReportWriter, EveryRowReadsBackToItsFields) {
    const ReportFormat format = GetParam();
    QByteArray report = reportHeader(format);
    for (const Row& row : table())
        report += reportLine(row.result, format);
    QList<QByteArray> lines = report.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray()) << "the report ends with a newline";
    if (format == ReportFormat::Tsv) {
        EXPECT_EQ(lines.takeFirst(),
                  "path\tformat\tdepth\tverdict\tcode\tresult\tmember\treason\tmoved_to\tseconds\t"
                  "size\tmtime\tchecked_at\tknown");
    }
    const std::vector<Row> rows = table();
    ASSERT_EQ(lines.size(), qsizetype(rows.size())) << "one line per archive";
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const QByteArray line = lines[qsizetype(i)] + '\n';
        EXPECT_EQ(QString::fromUtf8(line).toUtf8(), line) << "valid UTF-8";
        const std::optional<ArchiveResult> back =
            format == ReportFormat::Tsv ? readTsvRow(line) : readJsonLine(line);
        ASSERT_TRUE(back.has_value()) << line.toStdString();
        EXPECT_TRUE(*back == rows[i].result) << line.toStdString();
    }
}

TEST(ReportWriterForms, NamesThatAreUtf8StayReadable) {
    const ArchiveResult r = checked(u"/a/ソフト.zip"_qs, ZIP, 0, u"ok"_qs);
    EXPECT_TRUE(
        reportLine(r, ReportFormat::Json).startsWith(u"{\"path\":\"/a/ソフト.zip\""_qs.toUtf8()));
    EXPECT_TRUE(reportLine(r, ReportFormat::Tsv)
                    .startsWith(u"/a/ソフト.zip\tzip\t1\tpassed\t0\t"_qs.toUtf8()));
    const ArchiveResult latin1 = checked(decodeFileName("/a/caf\xE9.zip"), ZIP, 0, u"ok"_qs);
    EXPECT_TRUE(
        reportLine(latin1, ReportFormat::Json).startsWith("{\"path\":\"/a/caf\\udce9.zip\""));
    EXPECT_TRUE(reportLine(latin1, ReportFormat::Tsv).startsWith("/a/caf\\xE9.zip\t"));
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

TEST(ReportFailure, TakesTheMemberAndReasonOfTheFailureLine) {
    const struct {
        const char* what;
        QByteArray report;
        QString member;
        QString reason;
    } rows[] = {
        {"a sound archive", "ok a.txt\nok b.txt\n", {}, {}},
        {"no report", "", {}, {}},
        {"a member", "ok a.txt\n0x8014: member \"b.txt\": method 8 data does not decode\n",
         u"b.txt"_qs, u"method 8 data does not decode"_qs},
        {"no member",
         "0x8018: cannot open the file: No such file or directory\n",
         {},
         u"cannot open the file: No such file or directory"_qs},
        {"a name with a quote and a colon", "0x800C: member \"a\": \"b.txt\": CRC 0001\n",
         u"a\": \"b.txt"_qs, u"CRC 0001"_qs},
        {"a name with bytes that are not UTF-8", "0x800C: member \"\xFF.txt\": CRC\n",
         decodeFileName("\xFF.txt"), u"CRC"_qs},
        {"a listing line that looks like a failure", "ok 0x8014: x\n", {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const ReportFailure failure = reportFailure(row.report);
        EXPECT_EQ(failure.member, row.member);
        EXPECT_EQ(failure.reason, row.reason);
    }
}

} // namespace
