#include "ui/dialogs/frm_option.h"

#include "app/settings.h"
#include "ui/dialogs/form_controls.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/user_font.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

Qt::CheckState Bool_To_Chk(bool value) {
    return value ? Qt::Checked : Qt::Unchecked;
}

// Only a checked box means true; a greyed one (2) does not.
bool Chk_To_Bool(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption,
                    const TwipsRect& geometry) {
    auto* box = formControl<QCheckBox>(parent, name, geometry);
    box->setText(caption);
    setCheckBoxColours(box);
    return box;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption,
                    const TwipsRect& geometry) {
    auto* b = formControl<QPushButton>(parent, name, geometry);
    b->setText(caption);
    // Neither button is the dialog's default: Enter means nothing here.
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmOption::frmOption(Settings& settings, SettingsStore& store,
                     std::function<void()> afterConfirmedChange, QWidget* parent)
    : DialogBase(store, kOptionKeys, 10000, parent), settings_(settings),
      afterConfirmedChange_(std::move(afterConfirmedChange)) {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("Option"));
    setFixedClientTwips(4890, 4485);

    pnlOption = formControl<Panel3D>(this, QStringLiteral("pnlOption"), {0, 0, 4890, 4455});
    ckbLZH = checkBox(pnlOption, QStringLiteral("ckbLZH"),
                      QStringLiteral("LZH圧縮ファイル検査対象(.LZH)"), {120, 120, 4695, 240});
    pnlLZH = formControl<Panel3D>(pnlOption, QStringLiteral("pnlLZH"), {120, 360, 4695, 495});
    ckbLZH_EXE = checkBox(pnlLZH, QStringLiteral("ckbLZH_EXE"), QStringLiteral(".EXE"),
                          {240, 120, 1100, 240});
    ckbLZH_X =
        checkBox(pnlLZH, QStringLiteral("ckbLZH_X"), QStringLiteral(".X"), {1320, 120, 1100, 255});
    ckbLZH_LHA = checkBox(pnlLZH, QStringLiteral("ckbLZH_LHA"), QStringLiteral(".LHA"),
                          {2400, 120, 1100, 255});
    ckbZIP = checkBox(pnlOption, QStringLiteral("ckbZIP"),
                      QStringLiteral("ZIP圧縮ファイル検査対象(.ZIP)"), {120, 840, 4695, 240});
    pnlZIP = formControl<Panel3D>(pnlOption, QStringLiteral("pnlZIP"), {120, 1080, 4695, 495});
    ckbZIP_EXE = checkBox(pnlZIP, QStringLiteral("ckbZIP_EXE"), QStringLiteral(".EXE"),
                          {240, 120, 1100, 240});
    ckbARJ = checkBox(pnlOption, QStringLiteral("ckbARJ"),
                      QStringLiteral("ARJ圧縮ファイル検査対象(.ARJ)"), {120, 1560, 4695, 240});
    pnlARJ = formControl<Panel3D>(pnlOption, QStringLiteral("pnlARJ"), {120, 1800, 4695, 495});
    ckbARJ_EXE = checkBox(pnlARJ, QStringLiteral("ckbARJ_EXE"), QStringLiteral(".EXE"),
                          {240, 120, 1100, 240});
    ckbCAB = checkBox(pnlOption, QStringLiteral("ckbCAB"),
                      QStringLiteral("CAB圧縮ファイル検査対象(.CAB)"), {120, 2280, 4695, 240});
    pnlCAB = formControl<Panel3D>(pnlOption, QStringLiteral("pnlCAB"), {120, 2520, 4695, 495});
    ckbCAB_EXE = checkBox(pnlCAB, QStringLiteral("ckbCAB_EXE"), QStringLiteral(".EXE"),
                          {240, 120, 1100, 240});
    ckbMove = checkBox(pnlOption, QStringLiteral("ckbMove"), QStringLiteral("異常ファイル移動"),
                       {120, 3120, 4695, 240});
    pnlMove = formControl<Panel3D>(pnlOption, QStringLiteral("pnlMove"), {120, 3360, 4695, 495});
    const QString moveCaptions[] = {QStringLiteral("異常"), QStringLiteral("無効EXE"),
                                    QStringLiteral("個数不足")};
    const TwipsRect moveGeometry[] = {
        {240, 120, 1200, 240}, {1560, 120, 1200, 255}, {2880, 120, 1200, 255}};
    for (int i = 0; i < 3; ++i)
        ckbMoveOpt[i] = checkBox(pnlMove, QStringLiteral("ckbMoveOpt(%1)").arg(i), moveCaptions[i],
                                 moveGeometry[i]);
    btnOk =
        button(pnlOption, QStringLiteral("btnOk"), QStringLiteral("設定"), {3600, 3960, 1095, 360});
    btnCancel = button(pnlOption, QStringLiteral("btnCancel"), QStringLiteral("ｷｬﾝｾﾙ"),
                       {2400, 3960, 1095, 360});
    btnInit = button(pnlOption, QStringLiteral("btnInit"), QStringLiteral("初期値"),
                     {120, 3960, 1095, 375});
    // Each format's check box begins on the last line of the panel above it (the form's
    // geometry): the panels lie on top, so their borders are drawn whole.
    for (Panel3D* panel : {pnlLZH, pnlZIP, pnlARJ, pnlCAB})
        panel->raise();
    // Esc is the cancel button's, as in every dialog that has one.
    setEscapeButton(btnCancel);
    setTabOrderChain({ckbLZH, ckbLZH_EXE, ckbLZH_X, ckbLZH_LHA, ckbZIP, ckbZIP_EXE, ckbARJ,
                      ckbARJ_EXE, ckbCAB, ckbCAB_EXE, ckbMove, ckbMoveOpt[0], ckbMoveOpt[1],
                      ckbMoveOpt[2], btnOk, btnCancel, btnInit});

    // A value set from code is a click too when it changes, as a user's click is.
    const auto onClick = [this](QCheckBox* box, auto rule) {
        connect(box, &QCheckBox::stateChanged, this, [this, rule] {
            markChanged();
            rule();
        });
    };
    const auto nothingMore = [] {};
    onClick(ckbLZH, [this] { showVariants(); });
    onClick(ckbZIP, [this] { showVariants(); });
    onClick(ckbARJ, [this] { showVariants(); });
    onClick(ckbCAB, [this] { showVariants(); });
    onClick(ckbMove, [this] { enableMoveOptions(); });
    for (QCheckBox* box : {ckbLZH_EXE, ckbLZH_X, ckbLZH_LHA, ckbZIP_EXE, ckbARJ_EXE, ckbCAB_EXE,
                           ckbMoveOpt[0], ckbMoveOpt[1], ckbMoveOpt[2]})
        onClick(box, nothingMore);
    connect(btnOk, &QPushButton::clicked, this, &frmOption::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnInit, &QPushButton::clicked, this, [this] {
        markChanged();
        Opt_Init();
    });

    // The boxes start clear, so their variants start hidden, as the rule says for a clear box.
    showVariants();

    Font_Set();
    restorePosition();
    Dll_Disable();
}

void frmOption::perShowSetup() {
    Opt_Load();
    // Last, so the clicks that loading caused do not count as the user's changes.
    blnChange = false;
    btnOk->setEnabled(false);
}

void frmOption::Font_Set() {
    applyFont(userFont(settings_),
              {this, ckbLZH, ckbLZH_X, ckbLZH_EXE, ckbLZH_LHA, ckbZIP, ckbZIP_EXE, ckbARJ,
               ckbARJ_EXE, ckbCAB, ckbCAB_EXE, btnCancel, btnInit, btnOk, ckbMove, ckbMoveOpt[0],
               ckbMoveOpt[1], ckbMoveOpt[2]});
}

void frmOption::Dll_Disable() {
    const auto enable = [this](Format format, std::initializer_list<QCheckBox*> boxes) {
        for (QCheckBox* box : boxes)
            box->setEnabled(settings_[format].available);
    };
    enable(LZH, {ckbLZH, ckbLZH_EXE, ckbLZH_X, ckbLZH_LHA});
    enable(ZIP, {ckbZIP, ckbZIP_EXE});
    enable(ARJ, {ckbARJ, ckbARJ_EXE});
    enable(CAB, {ckbCAB, ckbCAB_EXE});
}

void frmOption::Opt_Load() {
    showRecord(settings_);
}

void frmOption::showRecord(const Settings& record) {
    ckbLZH->setCheckState(Bool_To_Chk(record[LZH].enabled));
    ckbZIP->setCheckState(Bool_To_Chk(record[ZIP].enabled));
    ckbARJ->setCheckState(Bool_To_Chk(record[ARJ].enabled));
    ckbCAB->setCheckState(Bool_To_Chk(record[CAB].enabled));
    ckbLZH_EXE->setCheckState(Bool_To_Chk(record[LZH].exe));
    ckbLZH_X->setCheckState(Bool_To_Chk(record[LZH].x));
    ckbLZH_LHA->setCheckState(Bool_To_Chk(record[LZH].lha));
    ckbZIP_EXE->setCheckState(Bool_To_Chk(record[ZIP].exe));
    ckbARJ_EXE->setCheckState(Bool_To_Chk(record[ARJ].exe));
    ckbCAB_EXE->setCheckState(Bool_To_Chk(record[CAB].exe));
    ckbMove->setCheckState(Bool_To_Chk(record.Dir_Out_Yuko));
    for (int i = 0; i < 3; ++i)
        ckbMoveOpt[i]->setCheckState(Bool_To_Chk(record.Move[i]));
    enableMoveOptions();
}

void frmOption::Opt_Save() {
    settings_[LZH].enabled = Chk_To_Bool(ckbLZH);
    settings_[ZIP].enabled = Chk_To_Bool(ckbZIP);
    settings_[ARJ].enabled = Chk_To_Bool(ckbARJ);
    settings_[CAB].enabled = Chk_To_Bool(ckbCAB);
    settings_[LZH].exe = Chk_To_Bool(ckbLZH_EXE);
    settings_[ZIP].exe = Chk_To_Bool(ckbZIP_EXE);
    settings_[ARJ].exe = Chk_To_Bool(ckbARJ_EXE);
    settings_[CAB].exe = Chk_To_Bool(ckbCAB_EXE);
    settings_[LZH].x = Chk_To_Bool(ckbLZH_X);
    settings_[LZH].lha = Chk_To_Bool(ckbLZH_LHA);
    settings_.Dir_Out_Yuko = Chk_To_Bool(ckbMove);
    for (int i = 0; i < 3; ++i)
        settings_.Move[i] = Chk_To_Bool(ckbMoveOpt[i]);
}

// The boxes as a first start gives them; the record itself changes only at btnOk.
void frmOption::Opt_Init() {
    Settings defaults = settings_;
    Setting_Defaults(defaults);
    showRecord(defaults);
}

void frmOption::markChanged() {
    blnChange = true;
    btnOk->setEnabled(true);
}

// The variants of a format are offered only while the format itself is checked.
void frmOption::showVariants() {
    const bool lzh = ckbLZH->checkState() == Qt::Checked;
    ckbLZH_EXE->setVisible(lzh);
    ckbLZH_X->setVisible(lzh);
    ckbLZH_LHA->setVisible(lzh);
    ckbZIP_EXE->setVisible(ckbZIP->checkState() == Qt::Checked);
    ckbARJ_EXE->setVisible(ckbARJ->checkState() == Qt::Checked);
    // Without CAB.DLL no self-extractor can be probed for a cabinet, so the box is not offered.
    ckbCAB_EXE->setVisible(settings_[CAB].available && ckbCAB->checkState() == Qt::Checked);
}

// Greyed move categories keep their values.
void frmOption::enableMoveOptions() {
    const bool move = ckbMove->checkState() == Qt::Checked;
    for (QCheckBox* box : ckbMoveOpt)
        box->setEnabled(move);
}

void frmOption::confirm() {
    if (blnChange) {
        Opt_Save();
        if (afterConfirmedChange_) afterConfirmedChange_();
    }
    accept();
}
