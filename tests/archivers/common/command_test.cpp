/*
 * Runs a table of command lines through parseCommand, which gives the options and path of a test
 * command, or no value for anything else.
 */
#include "archivers/common/command.h"

#include <gtest/gtest.h>

namespace {

// For a line that is no test, options and path stay empty and are not compared.
struct Row {
    const char* line;
    bool isTest;
    std::vector<std::string> options;
    std::string path;
};

// The path runs from the first word that starts with a slash to the end of the line, so blanks
// inside and behind it are kept. The command letter is case-sensitive, and a line without a path
// is no test.
const Row kRows[] = {
    {"t -+ -y1 -gm1 /a b/c.lzh", true, {"-+", "-y1", "-gm1"}, "/a b/c.lzh"},
    {"t -+ -y1 -hm1 /x/y.arj", true, {"-+", "-y1", "-hm1"}, "/x/y.arj"},
    {"-t /x.zip", true, {"-t"}, "/x.zip"},
    {"-t /dir with  two blanks/a.zip", true, {"-t"}, "/dir with  two blanks/a.zip"},
    {"t /plain.lzh", true, {}, "/plain.lzh"},
    {"-q -t /x.zip", true, {"-q", "-t"}, "/x.zip"},
    {"t  -+   /spaced.lzh ", true, {"-+"}, "/spaced.lzh "},
    {"x /a.lzh", false, {}, ""},
    {"d /a.lzh", false, {}, ""},
    {"a /a.lzh", false, {}, ""},
    {"-x /a.zip", false, {}, ""},
    {"/a.zip", false, {}, ""},
    {"T /a.lzh", false, {}, ""},
    {"", false, {}, ""},
    {"   ", false, {}, ""},
    {"t", false, {}, ""},
    {"t -+", false, {}, ""},
    {"t -+ -y1  ", false, {}, ""},
    {"-t", false, {}, ""},
};

TEST(ParseCommand, EachLineGivesItsOptionsAndPathOrNoTest) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string("line \"") + row.line + "\"");
        auto parsed = arc::parseCommand(row.line);
        ASSERT_EQ(parsed.has_value(), row.isTest);
        // The assertion above has already shown that no value was expected here.
        if (!parsed) continue;
        EXPECT_EQ(parsed->options, row.options);
        EXPECT_EQ(parsed->path, row.path);
    }
}

TEST(ParseCommand, NullLineIsNoCommand) {
    EXPECT_FALSE(arc::parseCommand(nullptr));
}

} // namespace
