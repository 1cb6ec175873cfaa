#pragma once
// frmDefault, "Default": the input folder the main window starts in (Dir_In, used when
// Dir_In_Yuko) and the output folder failed archives are moved to (Dir_Out). Sizable; its
// controls follow the resize rule in twips. Folders are kept as spelled on disk and always end
// in "/".

#include "ui/dialogs/dialog_base.h"

class DriveList;
class FolderList;
class Panel3D;
class QCheckBox;
class QLabel;
class QLineEdit;

class frmDefault : public DialogBase {
    Q_OBJECT
  public:
    frmDefault(Settings& settings, SettingsStore& store, QWidget* parent = nullptr);

    // Resizes the client area in twips (the resize rule then runs, as on any resize).
    void resizeTwips(int width, int height);

    Panel3D* pnlLeft;
    QCheckBox* cbxDriveIn;
    QLabel* lblDriveIn;
    DriveList* dlbDriveIn;
    QLabel* lblDirIn;
    FolderList* dlbDirIn;
    QLineEdit* txbDirInPath;
    Panel3D* pnlRight;
    QLabel* lblDriveOut;
    DriveList* dlbDriveOut;
    QLabel* lblDirOut;
    FolderList* dlbDirOut;
    QLineEdit* txbDirOutPath;
    Panel3D* pnlDown;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The folders chosen in dlbDirIn and dlbDirOut, each ending in "/".
    QString strInPath;
    QString strOutPath;
    // True once anything changed since the dialog was shown, or when a stored folder was gone.
    bool blnChange = false;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void perShowSetup() override;
    void Font_Set();
    void setMinimumWidthForCaptions();
    void setMinimumHeightForControls();
    void Form_Resize();
    void showFolders();
    void markChanged();
    void enableInputSide();
    void confirm();

    Settings& settings_;
};
