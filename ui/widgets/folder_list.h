#pragma once
// The folder list: the open folder's ancestors from the root down, the open folder (highlighted),
// then its subfolders, sorted. Each entry's full path is entryPath(index), the folder's name
// exactly (see file_name.h); the entry shows it with \xNN for a byte that is not UTF-8.
//
// Enter opens the highlighted entry, Backspace the entry above it (the parent when the open folder
// is highlighted), a double-click the clicked entry; keys are passed on, not swallowed. Typing a
// name highlights the next entry whose name begins so, case-blind, as in a file manager.
// pathChanged is emitted whenever the open folder actually changes, by the user or by setPath.

#include <QElapsedTimer>
#include <QListWidget>

class FolderList : public QListWidget {
    Q_OBJECT
  public:
    explicit FolderList(QWidget* parent = nullptr);

    // The open folder: absolute, cleaned, spelled as given ("" before the first setPath).
    QString path() const { return path_; }
    // Opens the folder. Returns false, and changes nothing, when it is not a readable folder.
    // A relative path is taken from the current directory.
    bool setPath(const QString& path);
    // The full path of the list entry at `index`, or "" when there is none.
    QString entryPath(int index) const;
    // The index of the open folder in the list.
    int openIndex() const { return openIndex_; }
    // Re-reads the subfolders from the disk; the path stays the same.
    void refresh();
    // Type-ahead: the entries' texts are indented, so the view's own search would find nothing.
    void keyboardSearch(const QString& search) override;

  signals:
    void pathChanged(const QString& path);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void fill();

    QString path_;
    int openIndex_ = -1;
    QString typed_;        // the name typed so far
    QElapsedTimer typing_; // since the last key of it
};
