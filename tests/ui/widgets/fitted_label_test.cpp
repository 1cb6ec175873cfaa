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
