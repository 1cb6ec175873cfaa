#pragma once
// frmOption, "Option": which archive formats a check run looks at, their self-extractor and
// extension variants, and whether and which failed archives are moved. It edits the settings in
// memory; the check boxes themselves are the working copy until btnOk.

#include "ui/dialogs/dialog_base.h"

#include <array>
#include <functional>

class QCheckBox;
class Panel3D;

class frmOption : public DialogBase {
    Q_OBJECT
  public:
    // `afterConfirmedChange` runs after btnOk stored a change: the main window's Pattern_Make and
    // Clear_Cbx.
    frmOption(Settings& settings, SettingsStore& store, std::function<void()> afterConfirmedChange,
              QWidget* parent = nullptr);

    Panel3D* pnlOption;
    QCheckBox* ckbLZH;
    Panel3D* pnlLZH;
    QCheckBox* ckbLZH_EXE;
    QCheckBox* ckbLZH_X;
    QCheckBox* ckbLZH_LHA;
    QCheckBox* ckbZIP;
    Panel3D* pnlZIP;
    QCheckBox* ckbZIP_EXE;
    QCheckBox* ckbARJ;
    Panel3D* pnlARJ;
    QCheckBox* ckbARJ_EXE;
    QCheckBox* ckbCAB;
    Panel3D* pnlCAB;
    QCheckBox* ckbCAB_EXE;
    QCheckBox* ckbMove;
    Panel3D* pnlMove;
    std::array<QCheckBox*, 3> ckbMoveOpt;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnInit;

    // True once the user changed anything since the dialog was last shown.
    bool blnChange = false;

  private:
    void perShowSetup() override;
    void Font_Set();
    void Dll_Disable();
    void Opt_Load();
    void Opt_Save();
    void Opt_Init();
    // Sets the boxes from a record's values.
    void showRecord(const Settings& record);
    void markChanged();
    void showVariants();
    void enableMoveOptions();
    void confirm();

    Settings& settings_;
    std::function<void()> afterConfirmedChange_;
};
