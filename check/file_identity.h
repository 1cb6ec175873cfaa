#pragma once
// Which file a path named when an archive was checked: its device, inode, size, and modification
// and change times to the nanosecond. Relocation moves an archive only while its path still names
// that file unchanged, so a verdict is never acted on for a file put in the archive's place, or
// rewritten, after its check.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    int64_t changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file the path names now (links followed, as the libraries open it); nothing when it cannot
// be examined.
std::optional<FileIdentity> identityOf(const QString& path);
std::optional<FileIdentity> identityOf(int fd);

// The identity of the file a check read: the same before and after it, or nothing when the file
// changed during the check or could not be examined.
template <typename Check>
std::optional<FileIdentity> identityAround(const QString& path, Check check) {
    const std::optional<FileIdentity> before = identityOf(path);
    check();
    const std::optional<FileIdentity> after = identityOf(path);
    return before == after ? before : std::nullopt;
}

// An identity (or none) as bytes, for the worker's report of a check, and back; bytes that are no
// identity give none.
QByteArray encodeIdentity(const std::optional<FileIdentity>& identity);
std::optional<FileIdentity> decodeIdentity(const QByteArray& bytes);
