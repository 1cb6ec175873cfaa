#pragma once
// Moves a file into a folder without ever losing it or replacing another file. Within one file
// system the file is renamed; across file systems it is copied to a temporary name in the folder,
// flushed to disk, compared by size and renamed to its final name, and only then is the source
// deleted. A name already taken in the folder is never replaced: NAME.LZH becomes NAME_1.LZH,
// NAME_2.LZH... On any failure the source stays where it was and no copy is left behind.
// Given the identity of the file that was meant, a source that is no longer that file, or has
// changed, is not moved: it is compared just before the rename, on the copy's open file, and
// again just before the source is deleted.

#include "check/file_identity.h"
#include <QString>

struct MoveOutcome {
    enum Status {
        Moved,        // the file is at destination and no longer at its source
        CopyFailed,   // nothing changed: the folder is missing or not writable, the copy failed...
        DeleteFailed, // the source could not be removed; the copy was taken back
        Changed       // the source is not the file meant; nothing changed
    };
    Status status;
    QString destination; // where the file is now (Moved only)
};

MoveOutcome moveWithoutReplacing(const QString& source, const QString& folder,
                                 const FileIdentity* expected = nullptr);

// The n-th alternative of a file name: n = 0 gives the name, 1 gives NAME_1.EXT.
QString numberedName(const QString& name, int n);
