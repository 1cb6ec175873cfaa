// The order of names in every listing: case-blind, numbers by value, one fixed order for names
// that read the same.
#include "util/name_order.h"

#include <gtest/gtest.h>

namespace {

TEST(NameOrder, CaseBlindAndNumbersByValue) {
    struct Row {
        const char* name;
        const char16_t* before;
        const char16_t* after;
    };
    const Row rows[] = {
        {"numbers by value whatever the case", u"m0043.arj", u"M0353.LZH"},
        {"letters case-blind", u"A.LZH", u"b.lzh"},
        {"a shorter number is the smaller", u"disk9.lzh", u"disk10.lzh"},
        {"leading zeros do not make a number larger", u"v007.zip", u"v8.zip"},
        {"a number longer than any integer", u"a99999999999999999999.x",
         u"a100000000000000000000.x"},
        {"a name that is the start of another", u"data", u"data.lzh"},
        {"digits before letters", u"1.lzh", u"a.lzh"},
        {"kana and kanji after latin letters", u"zz.lzh", u"名前.lzh"},
        {"same reading: upper case first, by the exact text", u"ABC.LZH", u"abc.lzh"},
        {"same value: fewer zeros first, by the exact text", u"m01.lzh", u"m1.lzh"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString before = QString::fromUtf16(row.before),
                      after = QString::fromUtf16(row.after);
        EXPECT_TRUE(nameLess(before, after));
        EXPECT_FALSE(nameLess(after, before));
        EXPECT_FALSE(nameLess(before, before));
    }
}

TEST(NameOrder, SortsAListAsAFileManagerShowsIt) {
    QStringList names{"M0353.LZH", "m0043.arj", "b10.zip", "B2.zip", "a.lzh"};
    sortNames(names);
    EXPECT_EQ(names, (QStringList{"a.lzh", "B2.zip", "b10.zip", "m0043.arj", "M0353.LZH"}));
}

} // namespace
