#include "ui/widgets/fitted_label.h"

#include <gtest/gtest.h>

namespace {

// The label shows the longest form its width holds, the last one cut off when none fits, and
// keeps the longest form in its tooltip; a resize chooses again.
TEST(FittedLabel, ShowsTheLongestFormThatFits) {
    const QStringList forms{"正常 120 ／ 異常 3 ／ 移動 2 ／ スキップ 1", "正常 120 ／ 異常 3",
                            "異常 3"};
    FittedLabel label;
    label.setContentsMargins(0, 0, 0, 0);
    const QFontMetrics metrics = label.fontMetrics();
    const struct {
        int width;
        QString shown;
    } rows[] = {
        {metrics.horizontalAdvance(forms[0]) + 10, forms[0]},
        {metrics.horizontalAdvance(forms[0]) - 1, forms[1]},
        {metrics.horizontalAdvance(forms[2]), forms[2]},
        {metrics.horizontalAdvance(forms[2]) - 1,
         metrics.elidedText(forms[2], Qt::ElideRight, metrics.horizontalAdvance(forms[2]) - 1)},
    };
    label.setForms(forms);
    label.show();
    for (const auto& row : rows) {
        label.resize(row.width, 30);
        EXPECT_EQ(label.text().toStdString(), row.shown.toStdString()) << row.width;
        EXPECT_EQ(label.toolTip(), forms[0]);
    }
    label.setForms({});
    EXPECT_EQ(label.text(), QString());
}

} // namespace

namespace {

// With a smallest size, a form that does not fit is drawn smaller, down to that size, before a
// shorter form is taken.
TEST(FittedLabel, ShrinksTheLongerFormBeforeTakingAShorterOne) {
    const QStringList forms{"正常 4990 ／ 異常 1234 ／ 移動 1000 ／ スキップ 12", "異常 1234"};
    FittedLabel label;
    label.setContentsMargins(0, 0, 0, 0);
    QFont font = label.font();
    font.setPointSizeF(10);
    label.setFont(font);
    label.setSmallestPointSize(8.5);
    label.setForms(forms);
    label.show();
    const int full = QFontMetrics(font).horizontalAdvance(forms[0]);
    QFont smallest = font;
    smallest.setPointSizeF(8.5);
    const int least = QFontMetrics(smallest).horizontalAdvance(forms[0]);
    ASSERT_LT(least, full);
    const struct {
        const char* name;
        int width;
        QString shown;
        bool smaller;
    } rows[] = {
        {"room for the label's size", full, forms[0], false},
        {"a little less room", full - 1, forms[0], true},
        {"room for the smallest size", least, forms[0], true},
        {"less than that", least - 1, forms[1], false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        label.resize(row.width, 30);
        EXPECT_EQ(label.text(), row.shown);
        EXPECT_EQ(label.shownFont().pointSizeF() < font.pointSizeF(), row.smaller);
        EXPECT_LE(QFontMetrics(label.shownFont()).horizontalAdvance(label.text()), row.width);
    }
}

} // namespace
