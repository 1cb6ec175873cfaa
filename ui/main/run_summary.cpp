#include "ui/main/run_summary.h"

namespace {
const QString kSeparator = QStringLiteral(" ／ ");
}

QStringList summaryForms(const RunCounts& counts) {
    const std::pair<QString, int> parts[] = {
        {QStringLiteral("正常"), counts.passed - counts.skipped},
        {QStringLiteral("異常"), counts.failed},
        {QStringLiteral("移動"), counts.moved},
        {QStringLiteral("スキップ"), counts.skipped},
    };
    QStringList all, nonZero;
    for (const auto& [name, count] : parts) {
        const QString part = name + u' ' + QString::number(count);
        all << part;
        if (count != 0) nonZero << part;
    }
    QStringList forms{all.join(kSeparator)};
    if (nonZero.size() < all.size() && !nonZero.isEmpty()) forms << nonZero.join(kSeparator);
    const QString alone = counts.failed != 0 ? all[1] : all[0];
    if (forms.back() != alone) forms << alone;
    return forms;
}
