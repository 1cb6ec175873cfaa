/*
 * Builds one text per count from a single table, then joins selections of them into candidate
 * captions, leaving out repeats.
 */
#include "ui/main/run_summary.h"

namespace {
const QString kSeparator = QStringLiteral(" ／ ");

QString part(const QString& name, int count) {
    return name + u' ' + QString::number(count);
}
} // namespace

QStringList summaryForms(const RunCounts& counts) {
    // passed includes skipped: 121 passed with 1 skipped shows 120. The picks all[0] and all[1]
    // below depend on this order.
    const std::pair<QString, int> parts[] = {
        {QStringLiteral("正常"), counts.passed - counts.skipped},
        {QStringLiteral("異常"), counts.failed},
        {QStringLiteral("移動"), counts.moved},
        {QStringLiteral("スキップ"), counts.skipped},
    };
    QStringList all, nonZero;
    for (const auto& [name, count] : parts) {
        all << part(name, count);
        if (count != 0) nonZero << all.back();
    }
    // Only a stop leaves entries unchecked: then every form but the shortest names them.
    QStringList unchecked;
    if (counts.unchecked != 0) unchecked << part(QStringLiteral("未検査"), counts.unchecked);
    const QString alone = counts.failed != 0 ? all[1] : all[0];
    QStringList forms{(all + unchecked).join(kSeparator)};
    // Comparing with the last form is enough: without zero counts the second equals the first.
    const auto add = [&forms](const QStringList& form) {
        const QString text = form.join(kSeparator);
        if (text != forms.back()) forms << text;
    };
    // All counts zero and nothing unchecked would otherwise add an empty text.
    if (!nonZero.isEmpty()) add(nonZero + unchecked);
    add(QStringList{alone} + unchecked);
    add({alone});
    return forms;
}
