// tessarine-check --formats: the lists it takes, the switches they leave, and which archives the
// summary counts as not checked because their format is switched off.
#include "check/format_switches.h"

#include <gtest/gtest.h>

namespace {

// The switches as one text: "LZH lha x exe / ZIP exe / ARJ / CAB" for what is on.
std::string switches(const Settings& s) {
    const char* names[] = {" LZH", " ZIP", " ARJ", " CAB"};
    std::string text;
    for (Format f : {LZH, ZIP, ARJ, CAB}) {
        const FormatRecord& r = s[f];
        if (!text.empty()) text += " /";
        text += r.enabled ? names[f] : " -";
        if (r.lha) text += " lha";
        if (r.x) text += " x";
        if (r.exe) text += " exe";
    }
    return text.substr(1);
}

Settings everythingOn() {
    Settings s;
    for (Format f : {LZH, ZIP, ARJ, CAB}) {
        s[f].enabled = s[f].exe = s[f].available = true;
    }
    s[LZH].lha = s[LZH].x = true;
    return s;
}

TEST(FormatList, SwitchesOnExactlyWhatItNames) {
    const struct {
        const char* list;
        const char* switches;
    } rows[] = {
        {"zip", "- / ZIP / - / -"},
        {"lzh,arj", "LZH / - / ARJ / -"},
        {"lha", "LZH lha / - / - / -"},
        {"x,zip-exe", "LZH x / ZIP exe / - / -"},
        {"arj-exe,lzh-exe", "LZH exe / - / ARJ exe / -"},
        {"cab", "- / - / - / CAB"},
        {"cab-exe", "- / - / - / CAB exe"},
        {"all", "LZH lha x exe / ZIP exe / ARJ exe / CAB exe"},
        {"zip,zip", "- / ZIP / - / -"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.list);
        Settings s = everythingOn(); // what the list does not name goes off
        EXPECT_FALSE(applyFormatList(s, QString::fromUtf8(row.list)).has_value());
        EXPECT_EQ(switches(s), row.switches);
        EXPECT_TRUE(s[LZH].available) << "a list switches formats, it finds no library";
    }
}

TEST(FormatList, AnUnknownNameChangesNothing) {
    for (const char* list : {"rar", "zip,rar", "", "zip,", "ZIP", "zip exe", "cab exe"}) {
        SCOPED_TRACE(list);
        Settings s;
        s[LZH].enabled = true;
        const std::optional<QString> unknown = applyFormatList(s, QString::fromUtf8(list));
        ASSERT_TRUE(unknown.has_value());
        EXPECT_EQ(switches(s), "LZH / - / - / -");
    }
    Settings s;
    EXPECT_EQ(applyFormatList(s, u"zip,rar,arj"_qs), u"rar"_qs);
}

TEST(FormatSwitchedOff, OnlyWhereASwitchKeptALibraryFromChecking) {
    const struct {
        const char* path;
        const char* off; // the list that is on, or "" for none
        bool switchedOff;
    } rows[] = {
        {"/a/x.zip", "lzh,arj", true},
        {"/a/x.ZIP", "zip", false},
        {"/a/x.lzh", "zip", true},
        {"/a/x.lha", "lzh", true},
        {"/a/x.lha", "lha", false},
        {"/a/x.x", "lzh", true},
        {"/a/x.arj", "all", false},
        {"/a/x.exe", "zip-exe,arj-exe", false}, // probed: one not recognised failed
        {"/a/x.exe", "zip", true},
        {"/a/x.exe", "lzh-exe,zip-exe,arj-exe", false},
        {"/a/x.exe", "cab-exe", false},
        {"/a/x.txt", "zip", false},
        {"/a/x.cab", "zip", true},
        {"/a/x.CAB", "cab", false},
        {"/a.zip/x", "lzh", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " with " + row.off);
        Settings s = everythingOn();
        ASSERT_FALSE(applyFormatList(s, QString::fromUtf8(row.off)).has_value());
        EXPECT_EQ(formatSwitchedOff(QString::fromUtf8(row.path), s), row.switchedOff);
    }
    // A library that is not there is no switch's doing.
    Settings s = everythingOn();
    s[ZIP].available = false;
    ASSERT_FALSE(applyFormatList(s, u"lzh"_qs).has_value());
    EXPECT_FALSE(formatSwitchedOff(u"/a/x.zip"_qs, s));
}

} // namespace
