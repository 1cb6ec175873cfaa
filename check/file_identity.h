#pragma once
// Which file a path named when an archive was checked: its device, inode, size, and modification
// and change times to the nanosecond, and for an archive that may be moved a digest of its bytes.
// Relocation moves an archive only while its path still names that file unchanged, so a verdict is
// never acted on for a file put in the archive's place, or rewritten, after its check. The digest
// sees what the times cannot: a rewrite through a shared mapping keeps size and times.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    int64_t changedSeconds = 0, changedNanoseconds = 0;
    std::optional<uint64_t> content; // the digest of the bytes, where one was taken
    bool operator==(const FileIdentity&) const = default;
};

// The file the path names now (links followed, as the libraries open it); nothing when it cannot
// be examined.
std::optional<FileIdentity> identityOf(const QString& path);
std::optional<FileIdentity> identityOf(int fd);
// The file a folder's entry names now (links followed).
std::optional<FileIdentity> identityAt(int folder, const QByteArray& entry);

// The digest of everything the descriptor (or path) reads from its start; nothing on a read error.
std::optional<uint64_t> contentDigest(int fd);
std::optional<uint64_t> contentDigestOf(const QString& path);
// A running digest, for bytes read for another purpose (a copy) on the way.
uint64_t contentDigestUpdate(uint64_t digest, const char* data, size_t size);

// `now` is the file `meant` names: the same device, inode, size and modification time. The change
// time is left out where asked, because moving the file (or another link to it) changes it; the
// digest is the caller's to compare.
bool sameFile(const FileIdentity& now, const FileIdentity& meant, bool changeTime);

// The identity of the file a check read: the same before and after it, or nothing when the file
// changed during the check or could not be examined. `check` returns whether the file may be
// moved after it; then the identity also holds the digest of its content, taken before the
// identity after the check is.
template <typename Check>
std::optional<FileIdentity> identityAround(const QString& path, Check check) {
    std::optional<FileIdentity> before = identityOf(path);
    std::optional<uint64_t> digest;
    if (check()) digest = contentDigestOf(path);
    const std::optional<FileIdentity> after = identityOf(path);
    if (!before || before != after) return std::nullopt;
    before->content = digest;
    return before;
}
// An identity (or none) as bytes, for the worker's report of a check, and back; bytes that are no
// identity give none.
QByteArray encodeIdentity(const std::optional<FileIdentity>& identity);
std::optional<FileIdentity> decodeIdentity(const QByteArray& bytes);
