// The library's report: its records, member names in UTF-8, and which reason is reported.
#include "archivers/common/report.h"
#include "archivers/common/report_record.h"
#include "tests/archivers/common/damage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using arc::CodePage;
using arc::Outcome;

TEST(Report, MemberNamesInUtf8WithBytesThatDoNotConvertAsHex) {
    struct Row {
        const char* raw;
        CodePage codePage;
        const char* shown;
    };
    const Row rows[] = {
        {"\x95\x5c.TXT", CodePage::ShiftJis, "表.TXT"}, // a second byte of "\"
        {"\xb1\xb2", CodePage::ShiftJis, "ｱｲ"},         // half-width katakana
        {"a\xff"
         "b",
         CodePage::ShiftJis, "a\\xFFb"},
        {"end\x82", CodePage::ShiftJis, "end\\x82"}, // a first byte without its second
        {"\x82\x20", CodePage::ShiftJis, "\\x82 "},
        {"tab\tnew\nline", CodePage::ShiftJis, "tab\\x09new\\x0Aline"},
        {"\xe8\xa1\xa8", CodePage::Utf8, "表"},
        {"\xe8\xa1", CodePage::Utf8, "\\xE8\\xA1"},
        // A format character would show the rest reversed ("reportexe.pdf").
        {"report\xe2\x80\xae"
         "fdp.exe",
         CodePage::Utf8, "report\\u202Efdp.exe"},
        {"\xe2\x81\xa6\xd8\x9c", CodePage::UnixOrDos, "\\u2066\\u061C"},
        // Written on Unix: UTF-8 where it is UTF-8, else the Japanese MS-DOS code page.
        {"\xe8\xa1\xa8.txt", CodePage::UnixOrDos, "表.txt"},
        {"\x95\x5c.TXT", CodePage::UnixOrDos, "表.TXT"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(arc::displayName(row.raw, row.codePage), row.shown) << row.raw;
}

TEST(Report, TheLatestReasonForTheOutcomeIsReported) {
    arc::ReportScope report;
    arc::fail(Outcome::BrokenHeader, arc::Reason::HeaderCut, {1});
    {
        // A check that only probed keeps its failure out of the report.
        arc::ReasonKeeper keeper;
        arc::fail(Outcome::HeaderChecksum, arc::Reason::HeaderSizeZero, {2});
    }
    EXPECT_EQ(report.reason(Outcome::BrokenHeader), "header at 1: the file ends inside the header");
    EXPECT_EQ(report.reason(Outcome::HeaderChecksum), "");

    arc::beginMember("a.txt", CodePage::ShiftJis);
    arc::fail(Outcome::BrokenData, arc::Reason::StreamEndsInsideData, {7});
    // A caller's general reason does not replace the callee's better one...
    arc::failUnlessRecorded(Outcome::BrokenData, arc::Reason::DataEndsEarly);
    EXPECT_EQ(report.reason(Outcome::BrokenData),
              "member \"a.txt\": its stream ends 7 bytes before its data does");
    // ... but stands where there is none.
    arc::beginMember("b.txt", CodePage::ShiftJis);
    arc::failUnlessRecorded(Outcome::MemberCrc, arc::Reason::DataEndsEarly);
    EXPECT_EQ(arc::test::readable(report.text(Outcome::MemberCrc)),
              "0x800C: member \"b.txt\": the compressed data ends before the original size is "
              "decoded\n");

    // An inner scope is no new report.
    arc::ReportScope inner;
    EXPECT_EQ(report.reason(Outcome::MemberCrc),
              "member \"b.txt\": the compressed data ends before the original size is decoded");
}

// An archive of very many members: the listing stops at its bound and counts the rest, so the
// failure still ends the report and the report stays small.
TEST(Report, ALongListingIsCutAndCountedAndTheFailureStillEndsIt) {
    arc::ReportScope report;
    for (int i = 0; i < 5000; ++i) {
        arc::beginMember("member-" + std::to_string(i) + ".txt", CodePage::ShiftJis);
        arc::memberPassed();
    }
    arc::beginMember("last.txt", CodePage::ShiftJis);
    arc::fail(Outcome::MemberCrc, arc::Reason::Crc16Mismatch, {arc::hex(1, 4), arc::hex(2, 4)});
    const std::string text = arc::test::readable(report.text(Outcome::MemberCrc));
    EXPECT_EQ(text.rfind("ok member-0.txt\n", 0), 0u);
    EXPECT_LT(report.text(Outcome::MemberCrc).size(), 17u * 1024);
    const size_t listed = size_t(std::count(text.begin(), text.end(), '\n')) - 2;
    const std::string tail =
        "(" + std::to_string(5000 - listed) +
        " more members sound)\n0x800C: member \"last.txt\": CRC-16 of the data is "
        "0x0001, the header says 0x0002\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(Report, NothingIsKeptOutsideAScope) {
    EXPECT_EQ(arc::fail(Outcome::ReadError, arc::Reason::ReadFailed, {0}), Outcome::ReadError);
    arc::ReportScope report;
    EXPECT_EQ(report.text(Outcome::ReadError), "fail code=0x801A\n");
}

// A reason is its identifier and parameters, the name a field of its own: no name, however long
// or whatever it holds, changes what a reader takes the member or the reason to be.
TEST(Report, NoNameOrParameterBreaksARecord) {
    struct Row {
        const char* what;
        std::string raw;
        std::string name; // as the record gives it back
    };
    const std::string longName(40 * 1024, 'n');
    const Row rows[] = {
        {"a quote, colon and blank", "m\": fake reason", "m\": fake reason"},
        {"a newline", "m\nb", "m\nb"},
        {"a backslash and x", "m\\x0Ab", "m\\x0Ab"},
        {"a percent sign and an equals sign", "100%=a", "100%=a"},
        {"Shift-JIS, decoded", "\x95\x5c.TXT", "表.TXT"},
        {"neither Shift-JIS nor UTF-8: the stored bytes", "caf\xE9.txt", "caf\xE9.txt"},
        {"UTF-8 that is no Shift-JIS", "\xC3\xA0", "\xC3\xA0"},
        {"longer than the bound: cut, with an ellipsis", longName,
         std::string(arc::kNameBound, 'n') + "\u2026"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        arc::ReportScope report;
        arc::beginMember(row.raw, CodePage::ShiftJis);
        arc::fail(Outcome::MemberCrc, arc::Reason::Crc16Mismatch, {arc::hex(0x1A, 4), "a b\n"});
        const std::string text = report.text(Outcome::MemberCrc);
        ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line";
        const arc::ReportRecord record = arc::readRecord(text.substr(0, text.size() - 1));
        EXPECT_EQ(record.kind, "fail");
        EXPECT_EQ(record.value("code"), "0x800C");
        EXPECT_EQ(record.value("reason"), "crc16-mismatch");
        EXPECT_EQ(record.values("arg"), (std::vector<std::string>{"001A", "a b\n"}));
        EXPECT_EQ(record.value("name"), row.name);
    }
}

// Every reason has an identifier of its own and as many parameters as its English text uses.
TEST(Reasons, EachIdentifierOnceWithItsParameters) {
    std::set<std::string> ids;
    for (const arc::ReasonInfo& info : arc::allReasons()) {
        SCOPED_TRACE(info.id);
        EXPECT_TRUE(ids.insert(info.id).second) << "used twice";
        EXPECT_EQ(arc::reasonOf(info.id), info.reason);
        std::vector<std::string> params;
        for (size_t i = 0; i < info.params; ++i)
            params.push_back("<" + std::to_string(i) + ">");
        const std::string text = arc::englishText(info.reason, params);
        for (const std::string& param : params)
            EXPECT_NE(text.find(param), std::string::npos) << text;
        EXPECT_EQ(text.find('{'), std::string::npos) << text;
    }
}

} // namespace
