/*
 * Takes a file's identity from its stat data and its digest from a full read, compares identities
 * and packs them into bytes. The lookups by path, descriptor and folder entry share one
 * conversion, which leaves the digest empty; a caller that wants it computes it separately and
 * stores it. Encoding and decoding rely on the same field order and the machine's own byte order,
 * so both must change together.
 */
#include "check/file_identity.h"

#include "util/file_name.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <isa-l/crc64.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

FileIdentity fromStat(const struct stat& st) {
    return {uint64_t(st.st_dev),         uint64_t(st.st_ino),
            uint64_t(st.st_size),        int64_t(st.st_mtim.tv_sec),
            int64_t(st.st_mtim.tv_nsec), int64_t(st.st_ctim.tv_sec),
            int64_t(st.st_ctim.tv_nsec), std::nullopt};
}

constexpr int kFields = 9; // seven of the identity, whether there is a digest, the digest
constexpr qsizetype kEncodedSize = kFields * 8;

} // namespace

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat st;
    if (::stat(encodeFileName(path).constData(), &st) != 0) return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> identityOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> identityAt(int folder, const QByteArray& entry) {
    struct stat st;
    if (::fstatat(folder, entry.constData(), &st, 0) != 0) return std::nullopt;
    return fromStat(st);
}

// Pieces fed in order, each with the digest returned for the one before and 0 for the first, give
// the digest of the whole.
uint64_t contentDigestUpdate(uint64_t digest, const char* data, size_t size) {
    // A CRC-64 through ISA-L runs at many GB/s: next to decoding the archive it costs little.
    return crc64_ecma_refl(digest, reinterpret_cast<const unsigned char*>(data), size);
}

// Reads at explicit offsets, so the descriptor's own position is neither used nor moved. A short
// read advances only by what arrived, and a read of 0 bytes is the end: 2.5 MiB may come as 1, 1
// and 0.5 MiB, then the empty read.
std::optional<uint64_t> contentDigest(int fd) {
    std::vector<char> buffer(size_t(1) << 20);
    uint64_t digest = 0;
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return digest;
        digest = contentDigestUpdate(digest, buffer.data(), size_t(n));
        at += n;
    }
}

std::optional<uint64_t> contentDigestOf(const QString& path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the test for a
    // regular file below can turn it away.
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    const std::optional<uint64_t> digest =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? contentDigest(fd) : std::nullopt;
    ::close(fd);
    return digest;
}

bool sameFile(const FileIdentity& now, const FileIdentity& meant, bool changeTime) {
    return now.device == meant.device && now.inode == meant.inode && now.size == meant.size &&
           now.modifiedSeconds == meant.modifiedSeconds &&
           now.modifiedNanoseconds == meant.modifiedNanoseconds &&
           (!changeTime || (now.changedSeconds == meant.changedSeconds &&
                            now.changedNanoseconds == meant.changedNanoseconds));
}

// None becomes an empty array, which decoding turns back into none because its size is not 72.
QByteArray encodeIdentity(const std::optional<FileIdentity>& identity) {
    if (!identity) return {};
    const int64_t fields[] = {int64_t(identity->device),
                              int64_t(identity->inode),
                              int64_t(identity->size),
                              identity->modifiedSeconds,
                              identity->modifiedNanoseconds,
                              identity->changedSeconds,
                              identity->changedNanoseconds,
                              identity->content.has_value(),
                              int64_t(identity->content.value_or(0))};
    static_assert(sizeof fields == kEncodedSize);
    return QByteArray(reinterpret_cast<const char*>(fields), sizeof fields);
}

std::optional<FileIdentity> decodeIdentity(const QByteArray& bytes) {
    if (bytes.size() != kEncodedSize) return std::nullopt;
    int64_t f[kFields];
    std::memcpy(f, bytes.constData(), sizeof f);
    // The separate flag keeps a digest whose value is 0 apart from no digest.
    const std::optional<uint64_t> content =
        f[7] != 0 ? std::optional<uint64_t>(uint64_t(f[8])) : std::nullopt;
    return FileIdentity{uint64_t(f[0]), uint64_t(f[1]), uint64_t(f[2]), f[3],
                        f[4],           f[5],           f[6],           content};
}
