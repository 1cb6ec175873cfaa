// `make screenshot`: renders the main window to PNG files under <build>/screenshots so the
// layout can be looked at. The test name holds "Screenshot" for `ctest -R Screenshot`.
#include "main_fixture.h"

#include "app/app_setup.h"
#include "tests/support/paths.h"
#include "ui/main/log_list.h"
#include "ui/widgets/file_list.h"
#include "ui/widgets/fitted_label.h"
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

class MainWindowScreenshot : public MainFixture {
  protected:
    void SetUp() override {
        registerFontSubstitutions();
        MainFixture::SetUp();
        QDir().mkpath(folder());
    }
    static QString folder() { return buildDir() + "/screenshots"; }
    // Saves the window and checks the picture is the window at its size, not an empty image.
    void save(const QString& name) {
        window->lstExec->flush();
        QCoreApplication::processEvents(); // the lists' delayed layouts, as the user sees them
        const QPixmap shot = window->grab();
        const QString path = folder() + u'/' + name;
        ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
        const QImage image(path);
        EXPECT_EQ(image.size(), window->size());
        EXPECT_GT(image.pixelColor(window->lstExec->mapTo(window.get(), QPoint(5, 5))).lightness(),
                  200); // the log list is white
    }
    void fill() {
        QStringList files;
        for (const char* name : {"sample.lzh", "月報.lzh", "backup.arj"})
            files << makeFile(name);
        window->pnlLeft->Command_Add(files);
        window->Check_Enable();
        window->pnlLeft->flbFileIn->setPattern("*.LZH;*.ARJ"); // as with the libraries present
        browseWork();
        window->pnlLeft->flbFileIn->item(1)->setSelected(true);
        for (const char* line :
             {"[ /home/user/.../data/sample.lzh ]", "　ＬＺＨ検査中です",
              "　この圧縮ファイルは正常です", "[ /home/user/.../data/backup.arj ]",
              "　ＡＲＪ検査中です", "　圧縮ファイルがＣＲＣエラーの可能性があります",
              "全て終了しました"})
            window->AddExec(QString::fromUtf8(line));
    }
};

TEST_F(MainWindowScreenshot, AtDesignSize) {
    start();
    fill();
    window->resizeClientTwips(6000, 5100);
    save("main_window.png");
    EXPECT_EQ(window->centralWidget()->size(), QSize(400, 340));
}

TEST_F(MainWindowScreenshot, WideWithTheProgressBar) {
    start();
    fill();
    window->resizeClientTwips(9000, 6000);
    window->prgRun->setRange(0, 3);
    window->prgRun->setValue(2);
    window->prgRun->show();
    save("main_window_wide_running.png");
}

// A real run over sound and damaged archives: the summary stands in the status line, whole at the
// first start's width (the narrowest), wide and at the design size.
TEST_F(MainWindowScreenshot, AfterARunWithItsSummary) {
    QStringList files;
    for (const char* fixture :
         {"unlha/fixtures/lh5_l1.lzh", "unlha/fixtures/header_crc_l2.lzh",
          "unarj/fixtures/method1.arj", "unlha/fixtures/short_header_l0.lzh"}) {
        const QString source = sourceDir() + "/tests/archivers/" + QString::fromLatin1(fixture);
        files << workDir() + u'/' + QFileInfo(source).fileName();
        ASSERT_TRUE(QFile::copy(source, files.back()));
    }
    start(files, archiverDir());
    browseWork();
    window->btnUnall[1]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runInProgress(); }, 20000));
    EXPECT_TRUE(window->lblSummary->isVisible());
    EXPECT_EQ(window->lblSummary->toolTip(), "正常 2 ／ 異常 2 ／ 移動 0 ／ スキップ 0");
    EXPECT_EQ(window->width(), window->minimumWidth());
    EXPECT_EQ(window->lblSummary->text(), window->lblSummary->toolTip());
    save("main_window_after_run_first_start.png");
    window->resizeClientTwips(9000, 6000);
    save("main_window_after_run.png");
    window->resizeClientTwips(6000, 5100);
    save("main_window_after_run_design_size.png");
}

// The detail of a failure beside the log's caption: the damaged archive's result line selected.
TEST_F(MainWindowScreenshot, TheDetailOfAFailure) {
    QStringList files;
    for (const char* fixture : {"lh5_l1.lzh", "packed_one_more_l2.lzh"}) {
        files << workDir() + u'/' + QString::fromLatin1(fixture);
        ASSERT_TRUE(QFile::copy(sourceDir() + "/tests/archivers/unlha/fixtures/" +
                                    QString::fromLatin1(fixture),
                                files.back()));
    }
    start(files, archiverDir());
    browseWork();
    window->resizeClientTwips(9000, 6000);
    window->btnUnall[1]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runInProgress(); }, 20000));
    window->lstExec->flush();
    window->lstExec->setCurrentIndex(window->lstExec->model()->index(5, 0));
    EXPECT_TRUE(window->lblDetail->text().contains(u"sample.bin"_qs))
        << window->lblDetail->text().toStdString();
    // The reason in Japanese: no English word after the member's name.
    const QString why = window->lblDetail->toolTip().section(u"」: "_qs, 1);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(why.contains(QRegularExpression(QStringLiteral("[a-z]{4,}"))))
        << why.toStdString();
    const QPixmap shot = window->grab();
    ASSERT_TRUE(shot.save(folder() + "/main_window_failure_detail.png", "PNG"));
    window->resizeClientTwips(6000, 5100);
    ASSERT_TRUE(
        window->grab().save(folder() + "/main_window_failure_detail_design_size.png", "PNG"));
}

// The folder list's menu, open over its highlighted entry.
TEST_F(MainWindowScreenshot, TheFolderListMenu) {
    start();
    fill();
    window->resizeClientTwips(6000, 5100);
    QCoreApplication::processEvents();
    QListWidget* folders = window->pnlLeft->dlbDirIn;
    QMenu menu;
    menu.addActions(folders->actions());
    const QRect entry = folders->visualItemRect(folders->currentItem());
    menu.popup(folders->viewport()->mapToGlobal(entry.center()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QImage shot = window->grab().toImage();
    QPainter(&shot).drawPixmap(window->mapFromGlobal(menu.pos()), menu.grab());
    const QString path = folder() + "/main_window_folder_menu.png";
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    menu.hide();
}

} // namespace
