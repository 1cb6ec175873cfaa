#include "ui/widgets/file_list.h"

#include "ui/widgets/name_delegate.h"
#include "util/name_pattern.h"
#include "util/path.h"
#include <QKeyEvent>
#include <QSet>

namespace {
// How long the folder must be still before it is read again.
constexpr int kSettleMs = 150;
} // namespace

FileList::FileList(QWidget* parent) : FooterList(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    showNamesReadably(*this);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_,
            qOverload<>(&QTimer::start));
    connect(&settle_, &QTimer::timeout, this, &FileList::refresh);
    // Not itemActivated: a style may activate on a single click, which would add at every click.
    connect(this, &QListWidget::itemDoubleClicked, this, &FileList::entryChosen);
}

void FileList::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentItem()) {
        emit entryChosen(currentItem());
        return;
    }
    FooterList::keyPressEvent(event);
}

void FileList::setPath(const QString& folder) {
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    path_ = folder;
    if (!path_.isEmpty()) watcher_.addPath(path_); // a folder that cannot be watched is not
    fill();
}

void FileList::setPattern(const QString& pattern) {
    pattern_ = pattern;
    fill();
}

void FileList::refresh() {
    QSet<QString> selected;
    for (const QListWidgetItem* item : selectedItems())
        selected.insert(item->text());
    const QString current = currentItem() ? currentItem()->text() : QString();
    fill();
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        if (entry->text() == current) setCurrentItem(entry, QItemSelectionModel::NoUpdate);
        if (selected.contains(entry->text())) entry->setSelected(true);
    }
}

void FileList::fill() {
    settle_.stop();
    clear();
    if (!path_.isEmpty()) {
        for (const QString& file : patternFiles(path_, pattern_))
            addItem(Name_Get(file));
    }
    emit filled();
}
