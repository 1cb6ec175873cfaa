#pragma once
// frmMain, the main window: the top bar with the check buttons and btnCancel, the left panel that
// collects archives (the source browser, pnlLeft) and the right panel with the log list. Geometry
// is kept in twips (twips.h).
//
// The window is a shell: the browser is a class of its own; the layout rule, start-up and
// closing, the run and the log commands each live in a file of their own.

#include "check/archiver.h"
#include "check/log_model.h"
#include "check/run_report.h"
#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>

class FittedLabel;
class LogList;
class Panel3D;
class Prompter;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class RunController;
class SettingsStore;
class SourceBrowser;
class frmAbout;
class frmDefault;
class frmOption;
struct RunCounts;
struct Settings;

class frmMain : public QMainWindow {
    Q_OBJECT
  public:
    // `archiverFolder` is where Dll_Check looks for the libraries.
    frmMain(Settings& settings, SettingsStore& store, Prompter& prompter, QString archiverFolder,
            QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence after the "/U" test (title, Setting_Load, Dll_Check, Font_Set,
    // placement, source folder, pattern, log, the command-line files, Check_Enable); shows the
    // window.
    void load(const QStringList& commandFiles);

    // Operations other parts call.
    // Empties the execution list and the log, and clears the file list's selection.
    void Clear_Cbx();
    void Check_Enable();
    void AddExec(const QString& line);
    void Font_Set();
    void layoutRule();

    // The client area in twips (the window's area below the menu bar).
    void resizeClientTwips(int width, int height);
    int clientWidthTwips() const;
    int clientHeightTwips() const;

    LogModel& logModel() { return log_; }
    const RunReport& runReport() const { return report_; }
    // The worker executable of the runs; by default tessarine-worker beside the libraries.
    void setWorkerPath(const QString& path) { workerPath_ = path; }
    bool runInProgress() const;
    static constexpr int kMainHelpContext = 5000;

    // Controls, named as their objects.
    Panel3D* pnlDown;
    std::array<QPushButton*, 3> btnUnall;
    QProgressBar* prgRun; // archives finished of how many, shown only during a run
    // In the status line under the panels after a run: its counts, until the next run or a
    // change of the execution list.
    FittedLabel* lblSummary;
    QPushButton* btnCancel;
    SourceBrowser* pnlLeft;
    Panel3D* pnlRight;
    QLabel* lblDriveOut;
    // Beside lblDriveOut: the library's report on the archive of the selected log line or entry.
    FittedLabel* lblDetail;
    LogList* lstExec;

    QAction* mnuExit;
    QAction* mnuFont;
    QMenu* mnuLog;
    QAction* mnuLogCopy;
    QAction* mnuLogSave;
    QAction* mnuLogReport; // the last run's results as TSV, full paths
    // Checkable: the next runs look into archives inside archives (settings key Nested_Depth).
    // In the Log menu, the one drop-down of the bar: what it changes is what the log and the
    // reports say of an archive, and a menu title of its own would widen the window's least width.
    QAction* mnuLogNested;
    QAction* mnuDefault;
    QAction* mnuOption;
    QAction* mnuHelp;
    QAction* mnuAbout;

    // The dialogs, loaded (constructed) on first show and unloaded (destroyed) by unloadDialogs,
    // on Exit, on closing and after a font change. The menu items show them modally.
    frmDefault& loadDefault();
    frmOption& loadOption();
    frmAbout& loadAbout();
    std::unique_ptr<frmDefault> defaultDialog;
    std::unique_ptr<frmOption> optionDialog;
    std::unique_ptr<frmAbout> aboutDialog;

  signals:
    // A check run has ended and the window is unlocked again.
    void runEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Both keep the placement of the normal state (startup.cpp).
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool isNormal() const; // neither minimised nor maximised
    void createControls();
    void createMenus();
    void setTabOrder();
    void connectCommands();
    void setLocked(bool locked);
    void setMinimumClientWidth();
    void setMinimumClientHeight();
    // Font_Set between its hide and its show: the font, the labels' sizes, the least height and
    // the layout rule.
    void applyUserFont();

    // Start-up and closing (startup.cpp).
    // Returns the stored position, in pixels, when it lay on no screen and was brought onto one.
    std::optional<QPoint> restorePlacement();
    void writePlacement();
    void closingSequence();

    // Commands (commands.cpp).
    void Exit();
    void unloadDialogs();
    void logCopy();
    void logSave();
    void Log_Save(const QString& fileName);
    void saveText(const QString& fileName, const QByteArray& text);
    void fontCommand();
    void helpCommand();
    void helpKey();

    // The detail of a failure and the saved report (log_detail.cpp).
    void connectDetail();
    void showDetail(const ArchiveResult* result);
    void reportSave();
    void Report_Save(const QString& fileName);

    // The run (run.cpp).
    void startRun(int depth);
    void runFinished(const RunCounts& counts);
    void cancelPressed();
    void showStopping();
    // Closing during a run (startup.cpp): stops it, says what it waits for and offers to stop
    // at once; the window closes once the run has ended.
    void closeDuringRun();
    static inline const QString kCancelCaption = QStringLiteral("検査中断");
    static inline const QString kCancelTip =
        QStringLiteral("検査を中断します（検査中の圧縮ファイルはその検査を終えます）");

    Settings& settings_;
    int16_t nestedDepth_ = 3; // the levels mnuLogNested switches on
    SettingsStore& store_;
    Prompter& prompter_;
    QString archiverFolder_;
    QString workerPath_;
    Archivers archivers_;
    LogModel log_;
    RunReport report_; // the results of the last run
    std::unique_ptr<RunController> run_;
    bool closed_ = false;
    bool closeAfterRun_ = false; // a close request came during the run
    bool asking_ = false;        // the question of closing during a run is up
    // The placement as last read or written in twips, so an unmoved window writes back the exact
    // stored values instead of drifting by the pixel rounding.
    int placement_[4] = {0, 0, 0, 0};
    // The frame's position and the window's size when it was last neither minimised nor
    // maximised: what closing writes for a minimised or maximised window.
    QRect normalPlacement_;
};
