#pragma once
// The members of a ZIP archive as its central directory lists them, each checked against its
// local header before anything is decoded: the two must agree, and no two members may share
// bytes (an archive whose entries overlap each other's headers and data expands without bound).

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/unzip/end_record.h"
#include <cstdint>
#include <vector>

namespace unzip {

struct Member {
    uint64_t headerOffset; // its local header, counted from the archive's start
    uint64_t dataOffset;   // its compressed data
    uint64_t compressedSize;
    uint64_t size;
    uint32_t crc;
    uint16_t method;
    uint16_t flags; // general purpose bit flags
    bool encrypted() const { return (flags & 1) != 0; }
};

// Reads the directory `end` describes in `archive` (offset 0 at the archive's start) into
// `members`, in the directory's order. Ok; BrokenHeader for an entry or a local header that is
// not as it should be, a local header that contradicts its entry, or members whose bytes
// overlap; ReadError when the archive cannot be read.
arc::Outcome readMembers(arc::ByteSource& archive, const EndRecord& end,
                         std::vector<Member>& members);

} // namespace unzip
