#include "ui/widgets/folder_list.h"

#include "util/file_name.h"
#include "util/file_system.h"
#include "util/path.h"
#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

namespace {

// "/a/b" -> "/", "/a", "/a/b".
QStringList chainOf(const QString& path) {
    QStringList chain{QStringLiteral("/")};
    QString sofar;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        sofar += u'/' + part;
        chain << sofar;
    }
    return chain;
}

} // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { setPath(entryPath(row(item))); });
}

bool FolderList::setPath(const QString& path) {
    if (path.isEmpty()) return false;
    const QString target = absolutePath(path);
    if (!canOpenFolder(target)) return false;
    const bool changed = target != path_;
    path_ = target;
    fill();
    if (changed) emit pathChanged(path_);
    return true;
}

QString FolderList::entryPath(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(Qt::UserRole).toString() : QString();
}

void FolderList::refresh() {
    if (!path_.isEmpty()) fill();
}

void FolderList::fill() {
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    clear();
    const QStringList chain = chainOf(path_);
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString name = depth == 0 ? chain[0] : Name_Get(chain[depth]);
        auto* entry = new QListWidgetItem(open, QString(depth * 2, u' ') + displayName(name), this);
        entry->setData(Qt::UserRole, chain[depth]);
    }
    openIndex_ = int(chain.size()) - 1;
    const QString indent(chain.size() * 2, u' ');
    const QString base = withSeparator(path_);
    for (const QString& sub : folderEntries(path_, EntryKind::Folders)) {
        auto* entry = new QListWidgetItem(closed, indent + displayName(sub), this);
        entry->setData(Qt::UserRole, base + sub);
    }
    setCurrentRow(openIndex_);
}

// As the view's own search goes: keys typed within the input interval make one name; the same
// letter again steps to the next entry beginning with it.
void FolderList::keyboardSearch(const QString& search) {
    if (search.isEmpty()) return;
    if (!typing_.isValid() || typing_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    typing_.start();
    const bool sameLetter = typed_.size() == 1 && search == typed_;
    if (!sameLetter) typed_ += search;
    const int rows = count();
    const int from = std::max(0, currentRow()) + (typed_.size() == 1 ? 1 : 0);
    for (int i = 0; i < rows; ++i) {
        const int row = (from + i) % rows;
        const QString name = item(row)->text().trimmed();
        if (name.startsWith(typed_, Qt::CaseInsensitive)) {
            setCurrentRow(row);
            return;
        }
    }
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    const int highlighted = currentRow();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        setPath(entryPath(highlighted));
    else if (event->key() == Qt::Key_Backspace)
        setPath(entryPath(highlighted - 1));
    QListWidget::keyPressEvent(event);
}
