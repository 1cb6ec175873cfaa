#include "util/name_pattern.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

// One expression a pattern, made once for a whole folder rather than again for every name.
std::vector<QRegularExpression> expressions(const QString& pattern) {
    std::vector<QRegularExpression> list;
    for (const QString& part : pattern.split(u';', Qt::SkipEmptyParts))
        list.emplace_back(QRegularExpression::wildcardToRegularExpression(part),
                          QRegularExpression::CaseInsensitiveOption);
    return list;
}

bool matchesAny(const std::vector<QRegularExpression>& list, const QString& fileName) {
    return std::any_of(list.begin(), list.end(),
                       [&](const QRegularExpression& re) { return re.match(fileName).hasMatch(); });
}

} // namespace

bool patternMatches(const QString& pattern, const QString& fileName) {
    return matchesAny(expressions(pattern), fileName);
}

QStringList patternFiles(const QString& folder, const QString& pattern) {
    const QDir dir(folder);
    const std::vector<QRegularExpression> list = expressions(pattern);
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (matchesAny(list, name)) files << dir.filePath(name);
    }
    return files;
}
