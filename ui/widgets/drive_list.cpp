#include "ui/widgets/drive_list.h"

#include "ui/widgets/folder_list.h"
#include "util/file_name.h"
#include "util/file_system.h"
#include "util/path.h"
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>
#include <algorithm>
#include <memory>

namespace {

// A volume is listed when it is mounted on a folder and can be read now.
bool listable(const QStorageInfo& volume) {
    return volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir();
}

// Shown as names are: a mount point or label can hold any bytes.
QString caption(const QStorageInfo& volume) {
    const QString label = volume.name();
    return displayName(label.isEmpty() ? volume.rootPath()
                                       : QStringLiteral("%1 [%2]").arg(volume.rootPath(), label));
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::selectionMoved);
    fill(QString());
}

QString DriveList::drive() const {
    return current_;
}

QString DriveList::driveOf(const QString& path) {
    if (path.isEmpty() || !pathExists(path)) return QString();
    // QStorageInfo cannot find a path whose name is not UTF-8; the nearest folder above it whose
    // name is lies on the same volume (unless a mount point itself has such a name).
    QString probe = absolutePath(path);
    while (std::any_of(probe.cbegin(), probe.cend(), isCarriedByte))
        probe = Dir_Get(probe);
    const QStorageInfo volume(probe);
    return listable(volume) ? volume.rootPath() : QString();
}

bool DriveList::setDrive(const QString& path) {
    const QString mountPoint = driveOf(path);
    if (mountPoint.isEmpty()) return false;
    fill(mountPoint);
    setCurrentIndex(findData(mountPoint));
    selectionMoved();
    return true;
}

// Lists the root, every listable volume and `mustHold` (a mount point that the system's volume
// list may leave out, such as a bind mount), sorted by mount point, keeping the selection.
void DriveList::fill(const QString& mustHold) {
    QMap<QString, QString> captions;
    const QStorageInfo root = QStorageInfo::root();
    if (listable(root)) captions.insert(root.rootPath(), caption(root));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (listable(volume)) captions.insert(volume.rootPath(), caption(volume));
    if (!mustHold.isEmpty() && !captions.contains(mustHold))
        captions.insert(mustHold, caption(QStorageInfo(mustHold)));
    if (!current_.isEmpty() && !captions.contains(current_))
        captions.insert(current_, displayName(current_));

    filling_ = true;
    clear();
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        addItem(it.value(), it.key());
    setCurrentIndex(findData(current_));
    filling_ = false;
}

void DriveList::selectionMoved() {
    if (filling_) return;
    const QString chosen = currentData().toString();
    if (chosen == current_) return;
    current_ = chosen;
    emit driveChanged(current_);
}

void DriveList::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QComboBox::keyPressEvent(event);
    if (enter) emit returnPressed();
}

bool openFolderOrCurrent(DriveList& drives, FolderList& folders, const QString& folder) {
    bool replaced = false;
    const auto fallBack = [&] {
        replaced = true;
        drives.setDrive(currentFolder());
        folders.setPath(currentFolder());
    };
    if (!drives.setDrive(folder)) fallBack();
    if (!folders.setPath(folder)) fallBack();
    return replaced;
}

void followDrive(DriveList& drives, FolderList& folders, std::function<void()> changed) {
    const auto reverting = std::make_shared<bool>(false);
    QObject::connect(&drives, &DriveList::driveChanged, &folders,
                     [&drives, &folders, reverting, changed](const QString& drive) {
                         if (*reverting) return;
                         if (changed) changed();
                         if (folders.setPath(drive)) return;
                         *reverting = true;
                         drives.setDrive(folders.path());
                         *reverting = false;
                     });
    QObject::connect(&drives, &DriveList::returnPressed, &folders,
                     [&folders] { folders.setFocus(); });
}
