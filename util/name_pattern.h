#pragma once
// Name patterns of the "*.LZH;*.ARJ" kind: ";"-separated wildcards, matched ignoring case, and the
// listing of a folder under such a pattern.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A pattern made once, for matching many names.
class NamePattern {
  public:
    explicit NamePattern(const QString& pattern);
    ~NamePattern();
    NamePattern(NamePattern&&) noexcept;
    // True when the file name (no folder) matches one of the patterns, ignoring case.
    bool matches(const QString& fileName) const;

  private:
    std::vector<QRegularExpression> expressions_;
};

// True when the name matches one of the ";"-separated patterns, ignoring case.
bool patternMatches(const QString& pattern, const QString& fileName);
// The regular, non-hidden files of the folder whose names match, sorted by name; full paths. Any
// name counts, UTF-8 or not (see folderEntries).
QStringList patternFiles(const QString& folder, const QString& pattern);

// The files of the folder and of all the folders below it that the pattern lists, folder by folder:
// a folder's files in name order (as patternFiles lists them), then each of its subfolders in
// name order with everything below it. Links to folders are not followed (no loops), a folder
// that cannot be read is skipped, and hidden ones are left out. `visit` gets each full path and
// returns false to end the walk; the result is false when it did.
bool walkPatternTree(const QString& folder, const QString& pattern,
                     const std::function<bool(const QString&)>& visit);
