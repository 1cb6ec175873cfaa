// `make screenshot`: renders the three dialogs, as first shown with the default settings and all
// three libraries, to PNG files under <build>/screenshots/.

#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_default.h"
#include "ui/dialogs/frm_option.h"

#include "app/app_setup.h"
#include "dialog_fixture.h"
#include "tests/support/paths.h"

#include <QApplication>
#include <QImage>

namespace {

class DialogsScreenshotTest : public DialogTest {
  protected:
    void render(DialogBase& dialog, const QString& name) {
        dialog.showModeless();
        const QImage image = dialog.grab().toImage();
        const QString file = buildDir() + QStringLiteral("/screenshots/") + name + ".png";
        ASSERT_TRUE(QDir().mkpath(buildDir() + QStringLiteral("/screenshots")));
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        EXPECT_EQ(QImage(file).size(), dialog.size() * dialog.devicePixelRatio());
    }
};

TEST_F(DialogsScreenshotTest, RendersEachDialogToAPng) {
    // As the program starts: its icon (the about box shows it) and the Windows font names.
    QApplication::setWindowIcon(applicationIcon());
    registerFontSubstitutions();
    settings.Font_Name = QStringLiteral("ＭＳ 明朝");
    QDir::setCurrent(dir.path());
    settings.Dir_In = settings.Dir_Out = dir.path() + '/';
    frmOption option(settings, store, [] {});
    render(option, QStringLiteral("frmOption"));
    frmDefault folders(settings, store);
    // As a first start shows it (the stored size keys are missing), then at its design size.
    render(folders, QStringLiteral("frmDefault-first"));
    folders.resizeTwips(6060, 4155);
    render(folders, QStringLiteral("frmDefault"));
    frmAbout about(settings, store);
    render(about, QStringLiteral("frmAbout"));
}

} // namespace
