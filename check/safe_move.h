#pragma once
// Moves a file into a folder without ever losing it, replacing another file or moving a file it
// did not check. The file is first taken out of the way (renamed to a hidden name in its own
// folder), so whatever arrives at its path from then on is never touched; the identity, and the
// content where one was taken, are confirmed on what was taken; only then is it renamed into the
// folder, or, across file systems, copied to an unnamed file there, flushed to disk, compared and
// linked under its final name before the taken file is removed. A name already taken in the
// folder is never replaced: NAME.LZH becomes NAME_1.LZH, NAME_2.LZH... On any failure the file
// goes back to its path and no copy is left behind.

#include "check/file_identity.h"
#include <QString>
#include <functional>

// The output folder as it was when a run began: opened once, so that a link re-pointed or a folder
// renamed during the run changes nothing about where the moves go.
class MoveFolder {
  public:
    MoveFolder() = default;
    explicit MoveFolder(const QString& path);
    ~MoveFolder();
    MoveFolder(MoveFolder&& other) noexcept;
    MoveFolder& operator=(MoveFolder&& other) noexcept;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The path as given, for the lines that say where a file went.
    const QString& path() const { return path_; }

  private:
    int fd_ = -1;
    QString path_;
};

struct MoveOutcome {
    enum Status {
        Moved,        // the file is at destination and no longer at its source
        CopyFailed,   // nothing changed: the folder is missing or not writable, the copy failed...
        DeleteFailed, // the source could not be removed; nothing changed
        Changed       // the source is not the file meant; nothing changed
    };
    Status status;
    QString destination; // where the file is now (Moved only)
};

// Given `expected`, a source that is no longer that file (device, inode, size, modification
// time, and its content when the identity holds a digest) is not moved.
MoveOutcome moveWithoutReplacing(const QString& source, const MoveFolder& folder,
                                 const FileIdentity* expected = nullptr);

// The n-th alternative of a file name: n = 0 gives the name, 1 gives NAME_1.EXT.
QString numberedName(const QString& name, int n);

// The points of a move at which a test can act as another program would, in the order they come;
// Copied only across file systems.
enum class MoveStep { Confirmed, Taken, Verified, Copied, Placed, Removed };
// Called at each step while set (tests only; empty in the program).
void setMoveStepHook(std::function<void(MoveStep)> hook);
