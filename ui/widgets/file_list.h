#pragma once
// The file list: the regular, non-hidden files of one folder whose names match one of the
// ";"-separated patterns ("*.LZH;*.ZIP"), case-insensitively, in name order (name_order.h).
// Extended selection.
// An item's text is the file's name exactly (see file_name.h); it is drawn with \xNN for a byte
// that is not UTF-8.
//
// The list follows its folder: when files are added to it or taken from it while it is shown
// (copied in from a file manager, say), the list re-reads it, a moment after the last change so
// that a copy of many files is read once.
//
// A double-click or Enter on an entry chooses it (entryChosen), as the add button would.

#include "ui/widgets/footer_list.h"
#include <QFileSystemWatcher>
#include <QTimer>

class FileList : public FooterList {
    Q_OBJECT
  public:
    explicit FileList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Both setters re-read the folder.
    void setPath(const QString& folder);
    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);
    // Re-reads the folder from the disk; path and pattern stay the same, and so do the selection
    // and the current entry where their files are still there.
    void refresh();

  signals:
    // A double-click or Enter on an entry: the user wants it added.
    void entryChosen(QListWidgetItem* entry);
    // The folder has been read (again).
    void filled();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void fill();

    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    QFileSystemWatcher watcher_;
    QTimer settle_;
};
