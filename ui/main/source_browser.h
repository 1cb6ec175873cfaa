#pragma once
// The source browser, the main window's left panel (pnlLeft): the drive, folder and file lists
// that show a folder's archives, the buttons that add them to the execution list (ltbKaitouIn) and
// remove them, btnDirCopy that opens the folder of an entry, and Path_Check after a run. The
// window reads the execution list to start a run and keeps the check buttons in step through
// entriesChanged.

#include "ui/widgets/footer_list.h"
#include "ui/widgets/panel3d.h"
#include <QSet>
#include <QStringList>

class DriveList;
class FileList;
class FolderList;
class PictureButton;
class Prompter;
class QLabel;
class QListWidget;
struct Settings;

class SourceBrowser : public Panel3D {
    Q_OBJECT
  public:
    SourceBrowser(const Settings& settings, Prompter& prompter, QWidget* parent);

    static constexpr int kMaxEntries = 1000;

    // The file list's pattern from the settings' formats.
    void Pattern_Make();
    // Re-reads the folder and file lists from the disk (files may have moved).
    void Path_Check();
    // Appends the path unless the execution list already holds it (same text).
    void List_Add(const QString& path);
    // Adds the files as given, unchecked against the list or its limit.
    void Command_Add(const QStringList& files);
    // Adds the archives among `paths`: a file when the file pattern lists it, a folder with all
    // its subfolders as walkPatternTree lists them, in the order given. As btnAllAdd adds: no
    // duplicates, at most kMaxEntries entries, the limit message once; what the full list cannot
    // take waits in the queue, and a folder's files checked earlier in this sitting are passed
    // over (a folder dropped again adds what is still to do). The hourglass shows meanwhile.
    // (Files dropped from a file manager, the folder list's "サブフォルダも含めて追加".)
    void addPaths(const QStringList& paths);
    // The files waiting for room in the execution list, in the order they came.
    const QStringList& queue() const { return queue_; }
    // Moves waiting files into the execution list while it has room; returns those added.
    QStringList refill();
    // Empties the execution list and the queue.
    void clearEntries();
    // These files got a verdict in this sitting: a folder added again passes over them.
    void markChecked(const QStringList& paths);
    // Sets the drive, then the folder; each failure is silent.
    void openFolder(const QString& folder);
    // The execution list's paths, in order.
    QStringList entries() const;
    // Places the controls for the panel's size in twips; a guard that fails leaves its controls
    // where they were.
    void layoutRule();

    // Controls, named as their objects.
    QLabel* lblDriveIn;
    DriveList* dlbDriveIn;
    FolderList* dlbDirIn;
    FileList* flbFileIn;
    PictureButton* btnOneAdd;
    PictureButton* btnAllAdd;
    PictureButton* btnOneDel;
    PictureButton* btnAllDel;
    PictureButton* btnDirCopy;
    // Its footer line tells how many files wait in the queue.
    FooterList* ltbKaitouIn;

  signals:
    // The folder or the execution list changed: the window enables its check buttons anew.
    void entriesChanged();
    // The note on the files the pattern leaves out was clicked: the user wants the options.
    void optionsWanted();

  protected:
    // Drops on the execution list and the file list.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createControls();
    void connectControls();
    void folderChanged();
    // btnOneAdd (selected files) and btnAllAdd (all files).
    void addFiles(bool selectedOnly);
    // Appends the path as List_Add does, unless the list is full: then shows the limit message
    // and returns false.
    bool addWithinLimit(const QString& path);
    void showQueue();
    // Under the file list: the files of the folder it leaves out because their format is
    // switched off (while its library is there), and where to switch it on.
    void showLeftOut();
    void removeSelected();
    void removeAll();
    void showEntryFolder();

    const Settings& settings_;
    Prompter& prompter_;
    QStringList queue_;
    QSet<QString> waiting_; // the queue's files
    QSet<QString> checked_;
};
