#pragma once
// One member's header, at any of the four levels, read and checked before anything of it is
// used. Dates and attributes are never looked at; the member's name (bytes in Shift-JIS or
// another encoding) is kept only for the report, never used as a path.

#include "archivers/common/byte_source.h"
#include "archivers/common/chain_ends.h"
#include "archivers/common/outcome.h"
#include "archivers/common/report.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace unlha {

struct MemberHeader {
    char method[6] = {}; // the five characters of "-lh5-" and a NUL
    std::string name;    // folder and name as stored, folders separated by "/"
    uint64_t offset = 0; // of the header in the source
    char osId = 0;       // the system that wrote it (levels 1 to 3): 'M' MS-DOS, 'U' Unix...
    // The code page of its name: Unix's where a Unix system wrote it, else Japanese MS-DOS's.
    arc::CodePage codePage() const;
    uint64_t dataOffset = 0; // where the compressed data starts in the source
    uint64_t packedSize = 0;
    uint64_t originalSize = 0;
    uint16_t crc = 0; // CRC-16 of the original data
    bool isDirectory() const;
};

// The bytes a header position is first judged by: up to and including the level byte.
inline constexpr size_t kHeaderLead = 21;

// A cheap test for the self-extractor scan: a method "-xxx-" and a level 0 to 3.
bool looksLikeHeader(const uint8_t* lead);

// Whether the first `len` bytes of a file mean to be a header, even with one of its marks (the
// two dashes and the level) damaged: such a file is an LZH archive that is broken, not a
// self-extractor to search.
bool claimsHeader(const uint8_t* bytes, size_t len);

// The file claims a header at `offset`: claimsHeader() of its bytes, a header whose checksum or
// CRC matches though its method is no method, or one whose sizes lead to a sound header (or to
// an end mark that ends the file) though its checksum and method are damaged.
bool claimsHeaderAt(arc::ByteSource& src, uint64_t offset);

// Reads the header at `offset` and checks it in full: Ok; HeaderChecksum for a level 0/1 checksum
// or a level 2/3 header CRC that does not match; BrokenHeader for anything that is not a header,
// is cut short, or has a size (of the header or an extended header) that does not fit the header
// or the file, or whose method is no "-xxx-" id. On Ok, the data's start lies within the source;
// its end is the caller's to check. A search passes `chains`, one for all its candidates: a
// level-1 header's extended headers are then walked no further than a chain walked before, and
// their failure tells less.
arc::Outcome readHeader(arc::ByteSource& src, uint64_t offset, MemberHeader& header,
                        arc::ChainEnds* chains = nullptr);

} // namespace unlha
