#include "ui/widgets/file_list.h"

#include "ui/widgets/name_delegate.h"
#include "util/name_pattern.h"
#include "util/path.h"

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    showNamesReadably(*this);
}

void FileList::setPath(const QString& folder) {
    path_ = folder;
    refresh();
}

void FileList::setPattern(const QString& pattern) {
    pattern_ = pattern;
    refresh();
}

void FileList::refresh() {
    clear();
    if (path_.isEmpty()) return;
    for (const QString& file : patternFiles(path_, pattern_))
        addItem(Name_Get(file));
}
