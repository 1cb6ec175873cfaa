#include "archivers/unzip/central_cursor.h"
#include "archivers/unzip/le.h"

namespace unzip {

std::optional<uint16_t> CentralCursor::nextFlags() {
    constexpr size_t kHeaderSize = 46;
    uint8_t header[kHeaderSize];
    if (pos_ + kHeaderSize > end_ || !archive_.readAt(pos_, header, kHeaderSize) ||
        le32(header) != 0x02014b50)
        return std::nullopt;
    pos_ += kHeaderSize + le16(header + 28) + le16(header + 30) + le16(header + 32);
    return le16(header + 8);
}

} // namespace unzip
