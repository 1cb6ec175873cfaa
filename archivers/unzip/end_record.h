#pragma once
// The end of central directory record (and its zip64 form), found from the end of the file, and
// how far the archive is shifted by data in front of it: a self-extractor whose stub was put
// in front of a finished archive keeps offsets that count from the archive's own start.

#include "archivers/common/byte_source.h"
#include "archivers/common/reasons.h"
#include <cstdint>
#include <optional>

namespace unzip {

struct EndRecord {
    uint64_t shift;           // where the archive's offset 0 lies in the file
    uint64_t directoryOffset; // central directory, counted from the archive's start
    uint64_t directorySize;
    uint64_t entries;
};

// Why an end record that is there was refused.
using Refusal = std::optional<arc::Reason>;

// Searches the last 64 KiB + 22 bytes of the file (the end record and its longest comment).
// Nothing when no end record is there, or when the one found does not describe a directory
// lying in front of it on the archive's one disk. Then `refusal`, when given, tells why the
// file's own end record (the one whose comment reaches exactly to the end of the file) was
// refused, or is empty when there is none: a ZIP whose end record or directory is damaged, not a
// file of another kind.
std::optional<EndRecord> findEndRecord(arc::ByteSource& src, Refusal* refusal = nullptr);

} // namespace unzip
