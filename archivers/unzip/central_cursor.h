#pragma once
// Walks the central directory entry by entry, in libzip's index order, for the one field
// libzip does not report: the general purpose bit flags.

#include "archivers/common/byte_source.h"
#include "archivers/unzip/end_record.h"
#include <optional>

namespace unzip {

class CentralCursor {
  public:
    // `archive` is the archive as libzip sees it (offset 0 at the archive's start).
    CentralCursor(arc::ByteSource& archive, const EndRecord& end)
        : archive_(archive), pos_(end.directoryOffset),
          end_(end.directoryOffset + end.directorySize) {}
    // The flags of the next entry, or nothing when its header is not there.
    std::optional<uint16_t> nextFlags();

  private:
    arc::ByteSource& archive_;
    uint64_t pos_;
    uint64_t end_;
};

} // namespace unzip
