// The file pattern built from the settings.
#include "check/file_pattern.h"
#include "util/name_pattern.h"

#include <gtest/gtest.h>

namespace {

// Which formats are on (switch and library), and the variant switches.
struct PatternRow {
    const char* name;
    // The three arrays are indexed by format, LZH, ZIP, ARJ, CAB. A format gets in only when both
    // enabled and available are set: {1, 0, 1, 1} with {1, 1, 1, 0} leaves LZH and ARJ, as CAB is
    // on but has no library.
    std::array<bool, kFormatCount> enabled;
    std::array<bool, kFormatCount> available;
    // Counts only for a format that is itself in, and *.EXE appears once however many formats ask
    // for it.
    std::array<bool, kFormatCount> exe;
    bool x, lha;
    const char* pattern;
};

// Patterns are compared as whole strings, so the order is fixed too: the formats first, then
// *.EXE, *.X and *.LHA.
const PatternRow kPatternRows[] = {
    {"defaults, all libraries", {1, 0, 1, 1}, {1, 1, 1, 0}, {}, 0, 0, "*.LZH;*.ARJ"},
    {"nothing on", {0, 0, 0, 0}, {1, 1, 1, 0}, {}, 0, 0, "abcdzyxw.___"},
    {"no library", {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, 1, 1, "abcdzyxw.___"},
    {"everything",
     {1, 1, 1, 1},
     {1, 1, 1, 0},
     {1, 1, 1, 1},
     1,
     1,
     "*.LZH;*.ZIP;*.ARJ;*.EXE;*.X;*.LHA"},
    {"ZIP alone with its self-extractors",
     {0, 1, 0, 0},
     {1, 1, 1, 0},
     {0, 1, 0, 0},
     1,
     1,
     "*.ZIP;*.EXE"},
    {"self-extractor switch of a format that is out",
     {1, 0, 0, 0},
     {1, 1, 1, 0},
     {0, 1, 0, 0},
     0,
     0,
     "*.LZH"},
    {"variants need LZH in", {0, 0, 1, 0}, {0, 1, 1, 0}, {}, 1, 1, "*.ARJ"},
    {"CAB would follow ARJ", {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}, 0, 0, "*.ARJ;*.CAB;*.EXE"},
};

TEST(FilePattern, FromSettings) {
    for (const PatternRow& row : kPatternRows) {
        SCOPED_TRACE(row.name);
        Settings settings;
        // Relies on LZH being the first format value and CAB the last, with no gaps.
        for (int f = LZH; f <= CAB; ++f) {
            settings.formats[f].enabled = row.enabled[f];
            settings.formats[f].available = row.available[f];
            settings.formats[f].exe = row.exe[f];
        }
        settings[LZH].x = row.x;
        settings[LZH].lha = row.lha;
        EXPECT_EQ(filePattern(settings).toStdString(), row.pattern);
    }
}

// With no format in, the pattern must still find nothing, so one name for each extension is tried,
// one of them in capitals.
TEST(FilePattern, ThePlaceholderMatchesNoArchive) {
    for (const char* name : {"a.lzh", "A.ZIP", "b.arj", "c.cab", "d.exe", "e.x", "f.lha"})
        EXPECT_FALSE(patternMatches(QString::fromLatin1(kNoFilePattern), QString::fromLatin1(name)))
            << name;
}

} // namespace
