#include "ui/main/source_browser.h"

#include "app/settings.h"
#include "check/file_pattern.h"
#include "check/format_switches.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/folder_list.h"
#include "ui/widgets/footer_list.h"
#include "ui/widgets/name_delegate.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/twips.h"
#include "util/file_name.h"
#include "util/file_system.h"
#include "util/name_pattern.h"
#include "util/path.h"
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>
#include <cmath>

namespace {

const QString kLimitMessage = QStringLiteral("検査で実行できるファイル数は最大１０００までです。");

// The hourglass for as long as the object lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

int heightOf(const QWidget* w) {
    return geometryTwips(w).height;
}

// The local files and folders a drag carries, by their names' bytes (a name that is not UTF-8
// arrives percent-encoded and stays whole); other URLs are left out.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << decodeFileName(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    return paths;
}

// A drop only reads the files, so the drag is answered with Copy (or Link, where the source
// offers that and not Copy) whatever it proposes: a file manager that got Move back would delete
// the file it dragged. A source that offers nothing but Move is refused. Returns whether the
// drag was taken.
bool acceptWithoutMove(QDropEvent* event) {
    const Qt::DropActions offered = event->possibleActions();
    const Qt::DropAction answer = offered & Qt::CopyAction   ? Qt::CopyAction
                                  : offered & Qt::LinkAction ? Qt::LinkAction
                                                             : Qt::IgnoreAction;
    if (answer == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    event->setDropAction(answer);
    event->accept();
    return true;
}

} // namespace

SourceBrowser::SourceBrowser(const Settings& settings, Prompter& prompter, QWidget* parent)
    : Panel3D(parent), settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("pnlLeft"));
    createControls();
    connectControls();
}

void SourceBrowser::createControls() {
    lblDriveIn = named(new QLabel(QStringLiteral("圧縮ファイル名"), this), "lblDriveIn",
                       {120, 40, 1365, 195});
    dlbDriveIn = named(new DriveList(this), "dlbDriveIn", {120, 280, 2775, 315});
    dlbDirIn = named(new FolderList(this), "dlbDirIn", {120, 720, 2775, 930});
    flbFileIn = named(new FileList(this), "flbFileIn", {120, 1800, 2775, 1035});
    flbFileIn->setPattern(QStringLiteral("*.LZH"));
    btnOneAdd =
        named(new PictureButton(Picture::ChevronDown, this), "btnOneAdd", {120, 2880, 495, 375});
    btnAllAdd =
        named(new PictureButton(Picture::TwoChevronDown, this), "btnAllAdd", {720, 2880, 495, 375});
    btnOneDel = named(new PictureButton(Picture::Cross, this), "btnOneDel", {1320, 2880, 495, 375});
    btnAllDel =
        named(new PictureButton(Picture::TwoCrosses, this), "btnAllDel", {1920, 2880, 495, 375});
    btnDirCopy =
        named(new PictureButton(Picture::ChevronUp, this), "btnDirCopy", {2520, 2880, 375, 255});
    btnOneAdd->setToolTip(QStringLiteral("選択したファイルを実行リストに追加します"));
    btnAllAdd->setToolTip(QStringLiteral("一覧の全てのファイルを実行リストに追加します"));
    btnOneDel->setToolTip(QStringLiteral("選択した項目を実行リストから削除します"));
    btnAllDel->setToolTip(QStringLiteral("実行リストの項目を全て削除します"));
    btnDirCopy->setToolTip(QStringLiteral("選択した項目のフォルダを表示します"));
    for (PictureButton* b : {btnOneAdd, btnAllAdd, btnOneDel, btnAllDel})
        b->setFocusPolicy(Qt::StrongFocus);
    btnDirCopy->setFocusPolicy(Qt::NoFocus);
    ltbKaitouIn = named(new FooterList(this), "ltbKaitouIn", {120, 3360, 2775, 1035});
    // Entries are sized one by one (at most 1000 from the buttons), so a long path can be
    // scrolled to whole whatever entry came last.
    ltbKaitouIn->setSelectionMode(QAbstractItemView::ExtendedSelection);
    showNamesReadably(*ltbKaitouIn);
}

void SourceBrowser::connectControls() {
    followDrive(*dlbDriveIn, *dlbDirIn);
    connect(dlbDirIn, &FolderList::pathChanged, this, &SourceBrowser::folderChanged);
    connect(flbFileIn, &FileList::filled, this, &SourceBrowser::showLeftOut);
    connect(flbFileIn, &FooterList::footerClicked, this, &SourceBrowser::optionsWanted);
    connect(btnOneAdd, &QToolButton::clicked, this, [this] { addFiles(true); });
    // The chosen entry is added with whatever else is selected, as btnOneAdd adds.
    connect(flbFileIn, &FileList::entryChosen, this, [this](QListWidgetItem* entry) {
        entry->setSelected(true);
        addFiles(true);
    });
    connect(btnAllAdd, &QToolButton::clicked, this, [this] { addFiles(false); });
    connect(btnOneDel, &QToolButton::clicked, this, &SourceBrowser::removeSelected);
    connect(btnAllDel, &QToolButton::clicked, this, &SourceBrowser::removeAll);
    connect(btnDirCopy, &QToolButton::clicked, this, &SourceBrowser::showEntryFolder);

    // The execution list's own menu; Delete removes the selected entries as btnOneDel does.
    auto* remove = new QAction(QStringLiteral("削除"), ltbKaitouIn);
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    auto* clear = new QAction(QStringLiteral("全て削除"), ltbKaitouIn);
    ltbKaitouIn->addActions({remove, clear});
    ltbKaitouIn->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(remove, &QAction::triggered, this, &SourceBrowser::removeSelected);
    connect(clear, &QAction::triggered, this, &SourceBrowser::removeAll);

    // The folder list's menu adds the highlighted folder with everything below it.
    auto* tree = new QAction(QStringLiteral("サブフォルダも含めて追加"), dlbDirIn);
    dlbDirIn->addAction(tree);
    dlbDirIn->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(tree, &QAction::triggered, this, [this] {
        const QString folder = dlbDirIn->entryPath(dlbDirIn->currentRow());
        if (!folder.isEmpty()) addPaths({folder});
    });

    // Files and folders dropped from a file manager onto the execution list or the file list.
    for (FooterList* list : {ltbKaitouIn, static_cast<FooterList*>(flbFileIn)}) {
        list->viewport()->setAcceptDrops(true);
        list->viewport()->installEventFilter(this);
    }

    // F5 anywhere in the window reads the folder again (not while a run has the panel locked).
    auto* reread = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reread, &QShortcut::activated, this, [this] {
        if (isEnabled()) Path_Check();
    });
}

// A drop is taken in after the drag has ended, so the file manager is not kept waiting while the
// folders are read (or the limit message is up).
bool SourceBrowser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedPaths(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            acceptWithoutMove(drag);
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = droppedPaths(drop->mimeData());
        if (paths.isEmpty() || !acceptWithoutMove(drop)) return true;
        QMetaObject::invokeMethod(
            this, [this, paths] { addPaths(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return Panel3D::eventFilter(watched, event);
    }
}

void SourceBrowser::layoutRule() {
    const TwipsRect panel = geometryTwips(this);
    const int w = panel.width - 240;
    if (w > 0) {
        for (QWidget* list :
             std::initializer_list<QWidget*>{dlbDriveIn, dlbDirIn, flbFileIn, ltbKaitouIn})
            setTwips(list, &TwipsRect::width, w);
        const int x = panel.width - 120 - geometryTwips(btnDirCopy).width;
        if (x > 0) setTwips(btnDirCopy, &TwipsRect::left, x);
    }

    const int L = heightOf(lblDriveIn), D = heightOf(dlbDriveIn), B = heightOf(btnAllDel);
    const int k = int(std::lround((panel.height - 350 - L - D - B) / 3.0));
    if (k <= 0) return;
    setTwips(lblDriveIn, &TwipsRect::top, 50);
    setTwips(dlbDriveIn, &TwipsRect::top, 100 + L);
    setTopHeight(dlbDirIn, 150 + L + D, k);
    setTopHeight(flbFileIn, 200 + L + D + k, k);
    for (QWidget* b :
         std::initializer_list<QWidget*>{btnOneAdd, btnAllAdd, btnOneDel, btnAllDel, btnDirCopy})
        setTwips(b, &TwipsRect::top, 250 + L + D + 2 * k);
    setTopHeight(ltbKaitouIn, 300 + L + D + 2 * k + B, k);
}

void SourceBrowser::folderChanged() {
    flbFileIn->setPath(dlbDirIn->path());
    emit entriesChanged();
}

void SourceBrowser::openFolder(const QString& folder) {
    dlbDriveIn->setDrive(folder);
    dlbDirIn->setPath(folder);
}

QStringList SourceBrowser::entries() const {
    QStringList paths;
    for (int i = 0; i < ltbKaitouIn->count(); ++i)
        paths << ltbKaitouIn->item(i)->text();
    return paths;
}

void SourceBrowser::List_Add(const QString& path) {
    for (int i = 0; i < ltbKaitouIn->count(); ++i)
        if (ltbKaitouIn->item(i)->text() == path) return;
    ltbKaitouIn->addItem(path);
}

void SourceBrowser::Command_Add(const QStringList& files) {
    ltbKaitouIn->addItems(files);
}

bool SourceBrowser::addWithinLimit(const QString& path) {
    if (ltbKaitouIn->count() > kMaxEntries - 1) {
        prompter_.information(window(), kLimitMessage);
        return false;
    }
    List_Add(path);
    return true;
}

// btnOneAdd tests the limit before looking at the disk, btnAllAdd only for a file that still
// exists.
void SourceBrowser::addFiles(bool selectedOnly) {
    const WaitCursor hourglass;
    const QString folder = withSeparator(dlbDirIn->path());
    for (int i = 0; i < flbFileIn->count(); ++i) {
        const QListWidgetItem* entry = flbFileIn->item(i);
        if (selectedOnly && !entry->isSelected()) continue;
        if (selectedOnly && ltbKaitouIn->count() > kMaxEntries - 1) {
            prompter_.information(window(), kLimitMessage);
            break;
        }
        const QString path = folder + entry->text();
        // A file that cannot be examined stays: its check says it cannot be opened.
        if (!mayBeFile(path)) continue;
        if (!addWithinLimit(path)) break;
    }
    flbFileIn->clearSelection();
    emit entriesChanged();
}

// As btnAllAdd adds the files of a folder: a file the pattern does not list is passed over, only
// one that would be added meets the limit. The message comes once the files are all taken in.
void SourceBrowser::addPaths(const QStringList& paths) {
    const WaitCursor hourglass;
    const QString pattern = flbFileIn->pattern();
    const QStringList listedNow = entries();
    QSet<QString> listed(listedNow.begin(), listedNow.end());
    const qsizetype queuedBefore = queue_.size();
    bool full = false;
    const auto add = [&](const QString& file) {
        if (listed.contains(file) || waiting_.contains(file)) return;
        listed.insert(file);
        if (ltbKaitouIn->count() > kMaxEntries - 1) {
            full = true;
            queue_ << file;
            waiting_.insert(file);
        } else {
            ltbKaitouIn->addItem(file);
        }
    };
    for (const QString& path : paths) {
        if (isFolder(path)) {
            walkPatternTree(path, pattern, [&](const QString& file) {
                if (!checked_.contains(file)) add(file);
                return true;
            });
        } else if (mayBeFile(path) && patternMatches(pattern, Name_Get(path))) {
            add(path);
        }
    }
    if (queue_.size() != queuedBefore) showQueue();
    emit entriesChanged();
    if (full) prompter_.information(window(), kLimitMessage);
}

QStringList SourceBrowser::refill() {
    QStringList added;
    qsizetype taken = 0;
    while (taken < queue_.size() && ltbKaitouIn->count() < kMaxEntries) {
        const QString& file = queue_[taken++];
        waiting_.remove(file);
        ltbKaitouIn->addItem(file);
        added << file;
    }
    if (taken == 0) return added;
    queue_.remove(0, taken);
    showQueue();
    emit entriesChanged();
    return added;
}

void SourceBrowser::markChecked(const QStringList& paths) {
    checked_.unite(QSet<QString>(paths.begin(), paths.end()));
}

void SourceBrowser::showQueue() {
    if (queue_.isEmpty()) {
        ltbKaitouIn->setFooter({});
        return;
    }
    const QString count = QString::number(queue_.size());
    ltbKaitouIn->setFooter(
        {QStringLiteral("待機 %1（検査が進むと順に追加）").arg(count),
         QStringLiteral("待機 %1").arg(count)},
        QStringLiteral("実行リストに入りきらない %1 個のファイルが待っています。\n"
                       "検査で実行リストが空くと順に入り、検査はそのまま続きます。")
            .arg(count));
}

void SourceBrowser::showLeftOut() {
    const QString pattern = flbFileIn->pattern();
    // By extension, in the order they first come.
    QStringList kinds;
    QHash<QString, int> counts;
    int total = 0;
    const QString folder = flbFileIn->path();
    for (const QString& name :
         folder.isEmpty() ? QStringList() : folderEntries(folder, EntryKind::Files)) {
        if (patternMatches(pattern, name)) continue;
        const QString ext = Ext_Get(Path_UCase(name));
        const bool cabOff = ext == u".CAB" && settings_[CAB].available && !settings_[CAB].enabled;
        if (!cabOff && !formatSwitchedOff(name, settings_)) continue;
        const QString kind = ext.mid(1);
        if (!counts.contains(kind)) kinds << kind;
        ++counts[kind];
        ++total;
    }
    if (total == 0) {
        flbFileIn->setFooter({});
        return;
    }
    QStringList parts, counted;
    for (const QString& kind : std::as_const(kinds)) {
        parts << QStringLiteral("%1: 対象外 (%2)").arg(kind).arg(counts[kind]);
        counted << QStringLiteral("%1 %2 個").arg(kind).arg(counts[kind]);
    }
    const QString all = parts.join(QStringLiteral("　"));
    flbFileIn->setFooter(
        {all + QStringLiteral("　→ Option で対象に"), all,
         QStringLiteral("対象外 (%1) → Option").arg(total),
         QStringLiteral("対象外 (%1)").arg(total)},
        QStringLiteral(
            "このフォルダには検査対象外の形式のファイルがあり、一覧に出ていません（%1）。\n"
            "(&O)ption でその形式を検査対象にすると一覧に出ます。"
            "ここをクリックすると Option を開きます。")
            .arg(counted.join(QStringLiteral("、"))));
}

void SourceBrowser::removeSelected() {
    for (int i = 0; i < ltbKaitouIn->count();) {
        if (ltbKaitouIn->item(i)->isSelected())
            delete ltbKaitouIn->takeItem(i);
        else
            ++i;
    }
    emit entriesChanged();
}

void SourceBrowser::removeAll() {
    clearEntries();
    emit entriesChanged();
}

void SourceBrowser::clearEntries() {
    ltbKaitouIn->clear();
    queue_.clear();
    waiting_.clear();
    showQueue();
}

void SourceBrowser::showEntryFolder() {
    const QListWidgetItem* entry = ltbKaitouIn->currentItem();
    if (!entry) return;
    openFolder(Dir_Get(entry->text()));
}

void SourceBrowser::Pattern_Make() {
    flbFileIn->setPattern(filePattern(settings_));
}

void SourceBrowser::Path_Check() {
    dlbDirIn->refresh();
    flbFileIn->refresh();
}
