#include "ui/dialogs/frm_default.h"

#include "app/settings.h"
#include "ui/dialogs/form_controls.h"
#include "ui/widgets/drive_list.h"
#include "ui/widgets/folder_list.h"
#include "ui/widgets/list_line.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/user_font.h"
#include "util/file_name.h"
#include "util/path.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kDownHeight = 615;
using Widgets = std::initializer_list<QWidget*>;

void paint(QWidget* w, const QColor& background) {
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    for (auto role : {QPalette::Base, QPalette::Window})
        palette.setColor(role, background);
    for (auto role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(role, Qt::black);
    w->setPalette(palette);
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption,
              const TwipsRect& geometry) {
    auto* l = formControl<QLabel>(parent, name, geometry);
    l->setText(caption);
    return l;
}

QLineEdit* pathBox(QWidget* parent, const QString& name, const TwipsRect& geometry) {
    auto* box = formControl<QLineEdit>(parent, name, geometry);
    box->setReadOnly(true);
    paint(box, Qt::white);
    return box;
}

// The shortened path as a person reads it, shown from its start.
void showPath(QLineEdit* box, const QString& path) {
    box->setText(displayName(Path_Short(path)));
    box->setCursorPosition(0);
}

int heightOf(const QWidget* w) {
    return geometryTwips(w).height;
}

// The width a label's caption needs in its font.
int captionTwips(const QLabel* label) {
    return pixelsToTwips(label->sizeHint().width(), label);
}

} // namespace

frmDefault::frmDefault(Settings& settings, SettingsStore& store, QWidget* parent)
    : DialogBase(store, kDefaultKeys, 9000, parent), settings_(settings) {
    setObjectName(QStringLiteral("frmDefault"));
    setWindowTitle(QStringLiteral("Default"));

    pnlLeft = formControl<Panel3D>(this, QStringLiteral("pnlLeft"), {0, 0, 3030, 3540});
    cbxDriveIn =
        formControl<QCheckBox>(pnlLeft, QStringLiteral("cbxDriveIn"), {120, 120, 255, 210});
    setCheckBoxColours(cbxDriveIn);
    lblDriveIn = label(pnlLeft, QStringLiteral("lblDriveIn"),
                       QStringLiteral("圧縮ﾌｧｲﾙ格納ﾄﾞﾗｲﾌﾞ名"), {360, 120, 2025, 195});
    dlbDriveIn =
        formControl<DriveList>(pnlLeft, QStringLiteral("dlbDriveIn"), {120, 480, 2775, 315});
    lblDirIn = label(pnlLeft, QStringLiteral("lblDirIn"), QStringLiteral("圧縮ﾌｧｲﾙ格納ﾃﾞｨﾚｸﾄﾘ名"),
                     {120, 960, 2130, 195});
    dlbDirIn =
        formControl<FolderList>(pnlLeft, QStringLiteral("dlbDirIn"), {120, 1320, 2775, 1605});
    txbDirInPath = pathBox(pnlLeft, QStringLiteral("txbDirInPath"), {120, 3000, 2775, 375});

    pnlRight = formControl<Panel3D>(this, QStringLiteral("pnlRight"), {3030, 0, 3030, 3540});
    lblDriveOut = label(pnlRight, QStringLiteral("lblDriveOut"),
                        QStringLiteral("異常圧縮ﾌｧｲﾙ移動ﾄﾞﾗｲﾌﾞ名"), {120, 120, 2415, 195});
    dlbDriveOut =
        formControl<DriveList>(pnlRight, QStringLiteral("dlbDriveOut"), {120, 480, 2775, 315});
    lblDirOut = label(pnlRight, QStringLiteral("lblDirOut"),
                      QStringLiteral("異常圧縮ﾌｧｲﾙ移動ﾃﾞｨﾚｸﾄﾘ名"), {120, 960, 2520, 195});
    dlbDirOut =
        formControl<FolderList>(pnlRight, QStringLiteral("dlbDirOut"), {120, 1320, 2775, 1605});
    txbDirOutPath = pathBox(pnlRight, QStringLiteral("txbDirOutPath"), {120, 3000, 2775, 375});
    for (QWidget* list : Widgets{dlbDriveIn, dlbDirIn, dlbDriveOut, dlbDirOut})
        paint(list, Qt::white);

    pnlDown = formControl<Panel3D>(this, QStringLiteral("pnlDown"), {0, 3540, 6060, kDownHeight});
    btnOk = formControl<QPushButton>(pnlDown, QStringLiteral("btnOk"), {4800, 120, 1095, 375});
    btnOk->setText(QStringLiteral("設定"));
    btnCancel =
        formControl<QPushButton>(pnlDown, QStringLiteral("btnCancel"), {3600, 120, 1095, 375});
    btnCancel->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    // Neither button is the default, so Enter stays with the lists (it opens a folder there).
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    setEscapeButton(btnCancel);
    setTabOrderChain({cbxDriveIn, dlbDriveIn, dlbDirIn, dlbDriveOut, dlbDirOut, btnOk, btnCancel,
                      txbDirInPath, txbDirOutPath});

    followDrive(*dlbDriveIn, *dlbDirIn, [this] { markChanged(); });
    followDrive(*dlbDriveOut, *dlbDirOut, [this] { markChanged(); });
    connect(dlbDirIn, &FolderList::pathChanged, this, [this] {
        markChanged();
        showFolders();
    });
    connect(dlbDirOut, &FolderList::pathChanged, this, [this] {
        markChanged();
        showFolders();
    });
    connect(cbxDriveIn, &QCheckBox::stateChanged, this, [this] {
        markChanged();
        enableInputSide();
    });
    connect(btnOk, &QPushButton::clicked, this, &frmDefault::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    Font_Set();
    setMinimumWidthForCaptions();
    setMinimumHeightForControls();
    restorePosition();
    Form_Resize();
}

void frmDefault::resizeTwips(int width, int height) {
    setClientTwips(width, height);
    Form_Resize();
}

void frmDefault::resizeEvent(QResizeEvent* event) {
    DialogBase::resizeEvent(event);
    Form_Resize();
}

void frmDefault::perShowSetup() {
    bool replaced = openFolderOrCurrent(*dlbDriveIn, *dlbDirIn, settings_.Dir_In);
    replaced = openFolderOrCurrent(*dlbDriveOut, *dlbDirOut, settings_.Dir_Out) || replaced;
    showFolders();
    cbxDriveIn->setChecked(settings_.Dir_In_Yuko);
    enableInputSide();
    for (QWidget* w : Widgets{lblDriveOut, dlbDriveOut, lblDirOut, dlbDirOut, txbDirOutPath})
        w->setEnabled(settings_.Dir_Out_Yuko);
    // Last, so the change events of the set-up do not count as the user's; a replaced folder
    // does count, so the user can confirm it at once.
    blnChange = replaced;
    btnOk->setEnabled(replaced);
}

void frmDefault::Font_Set() {
    applyFont(userFont(settings_), {this, pnlLeft, lblDriveIn, dlbDriveIn, dlbDirIn, lblDirIn,
                                    txbDirInPath, pnlRight, lblDriveOut, dlbDriveOut, dlbDirOut,
                                    lblDirOut, txbDirOutPath, pnlDown, btnOk, btnCancel});
}

// The narrowest dialog whose halves hold every label's caption whole, with the margin the labels
// keep on their left: the first start's 5000 twips would cut the longer captions off.
void frmDefault::setMinimumWidthForCaptions() {
    int half = 0;
    for (QLabel* label : {lblDriveIn, lblDirIn, lblDriveOut, lblDirOut})
        half = std::max(half, geometryTwips(label).left + captionTwips(label) + 120);
    setMinimumWidth(twipsToPixels(2 * half, this));
}

// The lowest dialog at which Form_Resize still places every control: the folder lists one line
// high, the path boxes and the buttons whole below them.
void frmDefault::setMinimumHeightForControls() {
    const int line = std::max(oneLineTwips(dlbDirIn), oneLineTwips(dlbDirOut));
    const int panel = 300 + heightOf(lblDriveIn) + heightOf(dlbDriveIn) + heightOf(lblDirIn) +
                      heightOf(txbDirInPath) + line;
    setMinimumHeight(twipsToPixels(panel + kDownHeight, this) + 1);
}

void frmDefault::showFolders() {
    strInPath = withSeparator(dlbDirIn->path());
    showPath(txbDirInPath, strInPath);
    strOutPath = withSeparator(dlbDirOut->path());
    showPath(txbDirOutPath, strOutPath);
}

// All in twips of the client area; a guarded assignment that fails leaves the control as it was.
void frmDefault::Form_Resize() {
    const int W = clientWidthTwips();
    const int H = clientHeightTwips();
    int P = H - heightOf(pnlDown);
    if (P < 0) P = heightOf(pnlLeft);
    // Halves round away from zero, as in the main window's layout.
    const int S = int(std::lround(W / 2.0));
    setGeometryTwips(pnlDown, {0, H - kDownHeight, W, kDownHeight});
    if (S > 0) {
        setGeometryTwips(pnlLeft, {0, 0, S, P});
        setGeometryTwips(pnlRight, {S, 0, S, P});
    }

    const int I = S - 240;
    if (I > 0) {
        for (QWidget* w :
             Widgets{dlbDriveIn, dlbDirIn, txbDirInPath, dlbDriveOut, dlbDirOut, txbDirOutPath})
            setTwips(w, &TwipsRect::width, I);
        const int L = I - geometryTwips(lblDriveIn).left;
        // The labels size themselves to their captions, so a narrow dialog (the first start's
        // 5000 twips) does not cut a caption off.
        if (L > 0) {
            setTwips(lblDriveIn, &TwipsRect::width, std::max(L, captionTwips(lblDriveIn)));
            setTwips(lblDriveOut, &TwipsRect::width, std::max(L, captionTwips(lblDriveOut)));
        }
    }

    const int labelIn = heightOf(lblDriveIn), driveIn = heightOf(dlbDriveIn);
    const int dirLabel = heightOf(lblDirIn);
    const int D = P - 300 - (labelIn + driveIn + dirLabel + heightOf(txbDirInPath));
    if (D > 0) {
        for (QWidget* w : Widgets{cbxDriveIn, lblDriveIn, lblDriveOut})
            setTwips(w, &TwipsRect::top, 50);
        setTwips(dlbDriveIn, &TwipsRect::top, 100 + labelIn);
        setTwips(dlbDriveOut, &TwipsRect::top, 100 + labelIn);
        setTwips(lblDirIn, &TwipsRect::top, 150 + labelIn + driveIn);
        setTwips(lblDirOut, &TwipsRect::top, 150 + labelIn + driveIn);
        for (QWidget* w : Widgets{dlbDirIn, dlbDirOut}) {
            setTwips(w, &TwipsRect::top, 200 + labelIn + driveIn + dirLabel);
            setTwips(w, &TwipsRect::height, D);
        }
        const int pathTop = 250 + labelIn + heightOf(dlbDriveOut) + dirLabel + D;
        setTwips(txbDirInPath, &TwipsRect::top, pathTop);
        setTwips(txbDirOutPath, &TwipsRect::top, pathTop);
    }

    int X = geometryTwips(pnlDown).width - 120 - geometryTwips(btnOk).width;
    if (X > 0) setTwips(btnOk, &TwipsRect::left, X);
    X = geometryTwips(btnOk).left - 120 - geometryTwips(btnCancel).width;
    if (X > 0) setTwips(btnCancel, &TwipsRect::left, X);
}

void frmDefault::markChanged() {
    blnChange = true;
    btnOk->setEnabled(true);
}

void frmDefault::enableInputSide() {
    const bool on = cbxDriveIn->isChecked();
    for (QWidget* w : Widgets{lblDriveIn, dlbDriveIn, lblDirIn, dlbDirIn, txbDirInPath})
        w->setEnabled(on);
}

// Both folders are stored even when their half is greyed; Dir_Out_Yuko belongs to frmOption.
void frmDefault::confirm() {
    if (blnChange) {
        settings_.Dir_In = strInPath;
        settings_.Dir_Out = strOutPath;
        settings_.Dir_In_Yuko = cbxDriveIn->isChecked();
    }
    accept();
}
