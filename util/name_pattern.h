#pragma once
// Name patterns of the "*.LZH;*.ARJ" kind: ";"-separated wildcards, matched ignoring case, and the
// listing of a folder under such a pattern.

#include <QString>
#include <QStringList>

// True when the name matches one of the ";"-separated patterns, ignoring case.
bool patternMatches(const QString& pattern, const QString& fileName);
// The regular, non-hidden files of the folder whose names match, sorted by name; full paths. Any
// name counts, UTF-8 or not (see folderEntries).
QStringList patternFiles(const QString& folder, const QString& pattern);
