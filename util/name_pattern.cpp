#include "util/name_pattern.h"

#include "util/file_name.h"
#include "util/file_system.h"
#include "util/path.h"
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
    // QRegularExpression refuses a name with carried bytes; the matchable form has the same
    // characters where they count (each carried byte is one character that no wildcard names).
    const QString name = matchableName(fileName);
    return std::any_of(list.begin(), list.end(),
                       [&](const QRegularExpression& re) { return re.match(name).hasMatch(); });
}

bool walk(const QString& folder, const std::vector<QRegularExpression>& list,
          const std::function<bool(const QString&)>& visit) {
    const QString base = withSeparator(folder);
    for (const QString& name : folderEntries(folder, EntryKind::Files))
        if (matchesAny(list, name) && !visit(base + name)) return false;
    for (const QString& name : folderEntries(folder, EntryKind::OwnFolders))
        if (!walk(base + name, list, visit)) return false;
    return true;
}

} // namespace

NamePattern::NamePattern(const QString& pattern) : expressions_(expressions(pattern)) {}
NamePattern::~NamePattern() = default;
NamePattern::NamePattern(NamePattern&&) noexcept = default;

bool NamePattern::matches(const QString& fileName) const {
    return matchesAny(expressions_, fileName);
}

bool patternMatches(const QString& pattern, const QString& fileName) {
    return matchesAny(expressions(pattern), fileName);
}

QStringList patternFiles(const QString& folder, const QString& pattern) {
    const std::vector<QRegularExpression> list = expressions(pattern);
    const QString base = withSeparator(folder);
    QStringList files;
    for (const QString& name : folderEntries(folder, EntryKind::Files)) {
        if (matchesAny(list, name)) files << base + name;
    }
    return files;
}

bool walkPatternTree(const QString& folder, const QString& pattern,
                     const std::function<bool(const QString&)>& visit) {
    return walk(folder, expressions(pattern), visit);
}
