#include "check/file_identity.h"

#include "util/file_name.h"
#include <cstring>
#include <sys/stat.h>

namespace {

FileIdentity fromStat(const struct stat& st) {
    return {uint64_t(st.st_dev),        uint64_t(st.st_ino),         uint64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), int64_t(st.st_ctim.tv_sec),
            int64_t(st.st_ctim.tv_nsec)};
}

constexpr qsizetype kEncodedSize = 7 * 8;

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

QByteArray encodeIdentity(const std::optional<FileIdentity>& identity) {
    if (!identity) return {};
    const int64_t fields[] = {int64_t(identity->device),     int64_t(identity->inode),
                              int64_t(identity->size),       identity->modifiedSeconds,
                              identity->modifiedNanoseconds, identity->changedSeconds,
                              identity->changedNanoseconds};
    static_assert(sizeof fields == kEncodedSize);
    return QByteArray(reinterpret_cast<const char*>(fields), sizeof fields);
}

std::optional<FileIdentity> decodeIdentity(const QByteArray& bytes) {
    if (bytes.size() != kEncodedSize) return std::nullopt;
    int64_t f[7];
    std::memcpy(f, bytes.constData(), sizeof f);
    return FileIdentity{uint64_t(f[0]), uint64_t(f[1]), uint64_t(f[2]), f[3], f[4], f[5], f[6]};
}
