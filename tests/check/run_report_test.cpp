// The results of a run as the window keeps them: which archive a line of the run belongs to,
// which result an entry has, and the whole report.
#include "check/run_report.h"

#include <gtest/gtest.h>

namespace {

ArchiveResult named(const char* path) {
    ArchiveResult r;
    r.path = QString::fromUtf8(path);
    return r;
}

TEST(RunReport, EachLineBelongsToTheArchiveThatWroteIt) {
    RunReport report;
    report.add(named("/a/1.lzh"), 0, 3);
    report.add(named("/a/2.lzh"), 3, 7);
    report.add(named("/a/3.lzh"), 7, 7); // unchecked: no lines
    report.add(named("/a/4.lzh"), 7, 9);
    const struct {
        qsizetype line;
        const char* path; // nothing: no archive's line (the completion line)
    } rows[] = {{0, "/a/1.lzh"}, {2, "/a/1.lzh"}, {3, "/a/2.lzh"}, {6, "/a/2.lzh"},
                {7, "/a/4.lzh"}, {8, "/a/4.lzh"}, {9, nullptr},    {-1, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const ArchiveResult* r = report.atLine(row.line);
        ASSERT_EQ(r != nullptr, row.path != nullptr);
        if (r) {
            EXPECT_EQ(r->path, QString::fromUtf8(row.path));
        }
    }
    ASSERT_NE(report.forPath(u"/a/3.lzh"_qs), nullptr);
    EXPECT_EQ(report.forPath(u"/a/3.lzh"_qs)->verdict, ArchiveVerdict::Unchecked);
    EXPECT_EQ(report.forPath(u"/a/5.lzh"_qs), nullptr);
    EXPECT_EQ(report.text(ReportFormat::Json).count('\n'), 4);

    report.clear();
    EXPECT_TRUE(report.isEmpty());
    EXPECT_EQ(report.atLine(0), nullptr);
    EXPECT_EQ(report.forPath(u"/a/1.lzh"_qs), nullptr);
    EXPECT_EQ(report.text(ReportFormat::Tsv), reportHeader(ReportFormat::Tsv));
}

} // namespace
