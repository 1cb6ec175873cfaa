#include "ui/dialogs/frm_about.h"

#include "app/settings.h"
#include "check/worker_sandbox.h"
#include "ui/dialogs/form_controls.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/user_font.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

QLabel* centredLabel(QWidget* parent, const QString& name, const TwipsRect& geometry,
                     const QColor& colour) {
    auto* label = formControl<QLabel>(parent, name, geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The about box's own window icon, unlike the program's: a blue "i" in a white disc.
QIcon aboutIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(2, 2, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    painter.drawEllipse(14, 7, 5, 5);
    painter.drawRect(14, 14, 5, 11);
    return QIcon(pixmap);
}

// How the workers that check archives are confined, for the about box's tooltip: the one place
// of the window with room for a detail of the installation.
QString confinementLine(const WorkerConfinement& c) {
    if (!c.confined())
        return QStringLiteral("検査用プログラムは隔離されていません（このカーネルには Landlock も"
                              "システムコールフィルタもありません）");
    QStringList layers;
    if (c.landlockAbi > 0) layers << QStringLiteral("Landlock ABI %1").arg(c.landlockAbi);
    if (c.seccomp) layers << QStringLiteral("システムコールフィルタ");
    return QStringLiteral("検査用プログラムの隔離: ") + layers.join(QStringLiteral("、"));
}

} // namespace

frmAbout::frmAbout(const Settings& settings, SettingsStore& store, QWidget* parent)
    : DialogBase(store, kAboutKeys, 12000, parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(aboutIcon());
    setFixedClientTwips(3375, 2910);

    pnlAbout = formControl<Panel3D>(this, QStringLiteral("pnlAbout"), {0, 0, 3375, 2895});
    pnlAbout->setToolTip(confinementLine(offeredConfinement()));

    const QColor libraryColour(64, 64, 0);
    lblAboutProgName = centredLabel(pnlAbout, QStringLiteral("lblAboutProgName"),
                                    {120, 120, 3135, 255}, QColor(0, 0, 255));
    lblAboutVersion = centredLabel(pnlAbout, QStringLiteral("lblAboutVersion"),
                                   {120, 360, 3135, 255}, QColor(255, 0, 255));
    lblAboutTitle = centredLabel(pnlAbout, QStringLiteral("lblAboutTitle"), {120, 600, 3135, 255},
                                 QColor(128, 64, 64));
    lblAboutTitle->setText(QStringLiteral("圧縮ファイル連続検査ﾌﾟﾛｸﾞﾗﾑ"));
    lblAboutName = centredLabel(pnlAbout, QStringLiteral("lblAboutName"), {960, 840, 2295, 255},
                                QColor(255, 255, 0));
    lblAboutName->setText(QStringLiteral("Tessarine 開発チーム"));
    for (int i = 0; i < 4; ++i)
        lblVer[i] = centredLabel(pnlAbout, QStringLiteral("lblVer(%1)").arg(i),
                                 {120, 1320 + 240 * i, 3135, 255}, libraryColour);

    imgAbout = formControl<QLabel>(pnlAbout, QStringLiteral("imgAbout"), {240, 840, 480, 495});
    imgAbout->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    btnOK = formControl<QPushButton>(pnlAbout, QStringLiteral("btnOK"), {120, 2400, 3135, 375});
    btnOK->setText(QStringLiteral("ＯＫ"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // The box's one button answers Esc too.
    setEscapeButton(btnOK);

    Font_Set(settings);
    restorePosition();
    lblAboutVersion->setText(QStringLiteral("Ver.") + QStringLiteral(TESSARINE_VERSION));
    lblAboutProgName->setText(QStringLiteral("Tessarine for Win16"));

    // The libraries found at start-up fill the lines from the top, without gaps (CAB.DLL, the
    // fourth, after the other three); then each one that is there but could not be loaded, with
    // the loader's reason (whole in its tooltip).
    const std::pair<Format, const char*> libraries[] = {
        {LZH, "UNLHA.DLL"}, {ZIP, "UNZIP.DLL"}, {ARJ, "UNARJ.DLL"}, {CAB, "CAB.DLL"}};
    int k = 0;
    for (const auto& [format, name] : libraries)
        if (settings[format].available)
            lblVer[k++]->setText(QString::fromLatin1(name) + QStringLiteral(" Ver.") +
                                 VerMake(settings[format].version));
    for (const auto& [format, name] : libraries) {
        const QString& problem = settings[format].loadProblem;
        if (problem.isEmpty() || k == 4) continue;
        lblVer[k]->setText(QString::fromLatin1(name) + QStringLiteral(" を読み込めません: ") +
                           problem);
        lblVer[k++]->setToolTip(problem);
    }
    for (int i = k; i < 4; ++i)
        lblVer[i]->setText(QString());
}

QString frmAbout::VerMake(int16_t intVer) {
    const int magnitude = intVer < 0 ? -int(intVer) : int(intVer);
    return QStringLiteral("%1%2.%3")
        .arg(intVer < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

void frmAbout::Font_Set(const Settings& settings) {
    applyFont(userFont(settings),
              {this, pnlAbout, btnOK, lblAboutTitle, lblAboutName, lblAboutVersion, lblVer[0],
               lblVer[1], lblVer[2], lblVer[3], lblAboutProgName});
}
