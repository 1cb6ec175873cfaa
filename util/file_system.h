#pragma once
// The file system by the names the program holds (see file_name.h): every call here hands the
// kernel a name's own bytes, so a name that is not UTF-8 lists, opens and tests like any other.
// Qt's own file classes decode names as UTF-8 and lose such names, so they are not used for them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

enum class EntryKind {
    // Regular files and links to them, plus any name whose kind cannot be told (it cannot be
    // examined): such a name is listed, so that it is reported rather than left out unseen.
    Files,
    // Folders and links to them.
    Folders,
    // Folders only: a link to a folder is left out, so a walk down a tree never loops.
    OwnFolders,
};

// The names of the folder's entries of this kind, hidden ones (".name") left out, in name order
// (name_order.h).
// An unreadable folder lists nothing.
QStringList folderEntries(const QString& folder, EntryKind kind);

// True for a regular file (or a link to one).
bool isFile(const QString& path);
// True for what a listing of EntryKind::Files gives: a regular file, or a name that is there but
// cannot be examined (a link that loops, an entry of a folder that cannot be entered).
bool mayBeFile(const QString& path);
// True for a folder (or a link to one).
bool isFolder(const QString& path);
// True for a folder that can be listed and entered.
bool canOpenFolder(const QString& path);
// True when anything, a dangling link too, has this name.
bool pathExists(const QString& path);

// The current folder, or "" when it cannot be told.
QString currentFolder();
// The folder of the running program's executable, by its bytes (QCoreApplication's
// applicationDirPath decodes it and loses a folder whose name is not UTF-8).
QString programFolder();
// The path made absolute from the current folder and cleaned of "." and "..".
QString absolutePath(const QString& path);

// The whole file, or nothing when it cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path);
// Replaces the file's contents at once: they go to a temporary file beside it, on disk, which
// then takes the file's name. On any failure the old file is left whole and no temporary stays.
// An existing file keeps its permissions; a link is followed, so the file it names is replaced.
bool replaceFile(const QString& path, const QByteArray& contents);
// Removes the file; true when it is gone (also when it was never there).
bool removeFile(const QString& path);
// Creates the folder and any missing folders above it; true when it exists afterwards.
bool makeFolders(const QString& path);
