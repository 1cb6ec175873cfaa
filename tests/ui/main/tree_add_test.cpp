// Archives from a file manager's drop and from the folder list's "サブフォルダも含めて追加": files
// as the pattern lists them, folders with everything below them, folder by folder in name order,
// links to folders not followed, unreadable folders skipped, no duplicates, at most 1000 entries
// with the limit message once.
#include "main_fixture.h"

#include "ui/widgets/file_list.h"
#include "util/file_name.h"
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kLimit = QStringLiteral("検査で実行できるファイル数は最大１０００までです。");

class TreeAdd : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        start();
        window->pnlLeft->flbFileIn->setPattern("*.LZH;*.ARJ");
        // tree/1.lzh, notes.txt; tree/a/a1.lzh, loop -> .., to-s -> ../s, locked/x.lzh (no
        // permissions); tree/s/s.arj, S2.LZH.
        for (const char* folder : {"tree/a/locked", "tree/s"})
            QDir(workDir()).mkpath(folder);
        for (const char* file : {"tree/1.lzh", "tree/notes.txt", "tree/a/a1.lzh",
                                 "tree/a/locked/x.lzh", "tree/s/s.arj", "tree/s/S2.LZH"})
            makeFile(file);
        ASSERT_EQ(::symlink("..", QFile::encodeName(work("tree/a/loop")).constData()), 0);
        ASSERT_EQ(::symlink("../s", QFile::encodeName(work("tree/a/to-s")).constData()), 0);
        locked = QFile::encodeName(work("tree/a/locked"));
        ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    }
    void TearDown() override {
        ::chmod(locked.constData(), 0755);
        MainFixture::TearDown();
    }
    QString work(const QString& name) const { return workDir() + u'/' + name; }
    // What the tree gives, in order; the locked folder's archive only where it can be read
    // (root reads every folder).
    QStringList treeArchives() const {
        QStringList files{work("tree/1.lzh"), work("tree/a/a1.lzh")};
        if (::access(locked.constData(), R_OK | X_OK) == 0) files << work("tree/a/locked/x.lzh");
        return files << work("tree/s/s.arj") << work("tree/s/S2.LZH");
    }
    // A drag from a file manager over the list's viewport, then the drop; returns whether the
    // drag was taken. The actions the enter, move and drop answered with go to `answers`.
    bool drop(QAbstractItemView* list, const QList<QUrl>& urls,
              Qt::DropActions offered = Qt::CopyAction,
              std::vector<Qt::DropAction>* answers = nullptr) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(QPoint(6, 6), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QDropEvent dropped(QPointF(6, 6), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &dropped);
        QCoreApplication::processEvents(); // the drop is taken in after the drag
        if (answers) *answers = {enter.dropAction(), move.dropAction(), dropped.dropAction()};
        return enter.isAccepted() && move.isAccepted() && dropped.isAccepted();
    }
    QByteArray locked;
};

TEST_F(TreeAdd, ADropOfFilesAndAFolderAddsWhatThePatternListsInOrder) {
    const QString single = makeFile("single.lzh"), text = makeFile("readme.txt");
    const QList<QUrl> urls{QUrl::fromLocalFile(single), QUrl::fromLocalFile(text),
                           QUrl("https://example.com/remote.lzh"),
                           QUrl::fromLocalFile(work("tree"))};
    EXPECT_TRUE(drop(window->pnlLeft->ltbKaitouIn, urls));
    const QStringList expected = QStringList{single} + treeArchives();
    EXPECT_EQ(entries(), expected);
    EXPECT_TRUE(window->btnUnall[0]->isEnabled());
    // Again onto the file list: nothing twice.
    EXPECT_TRUE(drop(window->pnlLeft->flbFileIn, urls));
    EXPECT_EQ(entries(), expected);
    EXPECT_TRUE(prompter.informations.isEmpty());
    // A drag of nothing local is not taken.
    EXPECT_FALSE(drop(window->pnlLeft->ltbKaitouIn, {QUrl("https://example.com/remote.lzh")}));
}

// A file manager that proposes Move (Shift held, or its default between folders of one disk)
// would delete its file on a Move answer: every answer is Copy, or Link where Copy is not offered,
// and a drag that offers only Move is refused. The file stays where it is.
TEST_F(TreeAdd, ADropProposingMoveIsAnsweredWithCopy) {
    const QString file = makeFile("dragged.lzh");
    struct Row {
        Qt::DropActions offered;
        Qt::DropAction answer; // IgnoreAction: refused
    };
    for (const Row& row : {Row{Qt::MoveAction | Qt::CopyAction, Qt::CopyAction},
                           Row{Qt::MoveAction | Qt::LinkAction, Qt::LinkAction},
                           Row{Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction},
                           Row{Qt::MoveAction, Qt::IgnoreAction}}) {
        SCOPED_TRACE(int(row.offered));
        window->pnlLeft->ltbKaitouIn->clear();
        const bool taken = row.answer != Qt::IgnoreAction;
        for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{
                 window->pnlLeft->ltbKaitouIn, window->pnlLeft->flbFileIn}) {
            std::vector<Qt::DropAction> answers;
            EXPECT_EQ(drop(list, {QUrl::fromLocalFile(file)}, row.offered, &answers), taken);
            if (taken) {
                EXPECT_EQ(answers, std::vector<Qt::DropAction>(3, row.answer));
            }
        }
        EXPECT_EQ(entries(), taken ? QStringList{file} : QStringList{});
        EXPECT_TRUE(QFile::exists(file));
    }
}

// A name that is not UTF-8 comes percent-encoded in the drag and is added by its bytes.
TEST_F(TreeAdd, ADroppedNameThatIsNotUtf8KeepsItsBytes) {
    const QByteArray bytes = QFile::encodeName(workDir()) + "/\x83\x66\x81\x5B\x83\x5E.lzh";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    QUrl url;
    url.setScheme("file");
    url.setPath(QString::fromLatin1(bytes.toPercentEncoding("/")), QUrl::TolerantMode);
    EXPECT_TRUE(drop(window->pnlLeft->ltbKaitouIn, {url}));
    ASSERT_EQ(entries().size(), 1);
    EXPECT_EQ(encodeFileName(entries()[0]), bytes);
}

TEST_F(TreeAdd, TheFolderListMenuAddsTheHighlightedFolderWithItsSubfolders) {
    browseWork();
    FolderList* folders = window->pnlLeft->dlbDirIn;
    ASSERT_EQ(folders->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(folders->actions().size(), 1);
    QAction* tree = folders->actions()[0];
    EXPECT_EQ(tree->text(), "サブフォルダも含めて追加");
    int row = -1;
    for (int i = 0; i < folders->count(); ++i)
        if (folders->entryPath(i) == work("tree")) row = i;
    ASSERT_GE(row, 0);
    folders->setCurrentRow(row);
    tree->trigger();
    EXPECT_EQ(entries(), treeArchives());
    EXPECT_EQ(folders->path(), workDir()); // the browser stays where it was
}

// More than 1000 archives: the list fills to 1000 in order, the message comes once, and what was
// in the list before stays first.
TEST_F(TreeAdd, AThousandEntriesAtMostWithTheMessageOnce) {
    QDir(workDir()).mkpath("big/inner");
    QStringList expected{"/elsewhere/first.lzh"};
    window->pnlLeft->Command_Add(expected);
    for (int i = 0; i < 600; ++i)
        expected << makeFile(QStringLiteral("big/%1.lzh").arg(i, 4, 10, QChar(u'0')));
    for (int i = 0; i < 600; ++i)
        expected << makeFile(QStringLiteral("big/inner/%1.arj").arg(i, 4, 10, QChar(u'0')));
    expected = expected.mid(0, 1000);
    EXPECT_TRUE(drop(window->pnlLeft->flbFileIn, {QUrl::fromLocalFile(work("big"))}));
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(prompter.informations, QStringList{kLimit});
}

} // namespace
