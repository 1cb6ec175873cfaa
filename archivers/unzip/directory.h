#pragma once
// The members of a ZIP archive as its central directory lists them, and their local headers,
// which must agree with the directory. No two members may share bytes: an archive whose entries
// overlap each other's headers and data expands without bound, and the directory alone shows it
// before anything is decoded.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/unzip/end_record.h"
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace unzip {

struct Member {
    uint64_t headerOffset; // its local header, counted from the archive's start
    uint64_t limit;        // where the next member's local header (or the directory) begins
    uint64_t dataOffset;   // its compressed data, once its local header has been read
    uint64_t compressedSize;
    uint64_t size;
    uint32_t crc;
    uint16_t method;
    uint16_t flags;   // general purpose bit flags
    std::string name; // as stored
    bool encrypted() const { return (flags & 1) != 0; }
};

// The directory is read twice and never held: once to check it, keeping 16 bytes an entry
// (where its local header begins, and how long that header and its data are at their shortest),
// so that millions of entries fit in little memory; and once more to visit the entries in order.
class Directory {
  public:
    // Reads the directory `end` describes in `archive` (offset 0 at the archive's start). Ok;
    // BrokenHeader for an entry that is not as it should be, a directory that holds more than
    // the end record counts, or members whose headers and data (as far as the directory tells
    // them) overlap; ReadError when it cannot be read.
    arc::Outcome read(arc::ByteSource& archive, const EndRecord& end);

    // Visits the entries of the directory read, in its order, each with its limit set; stops at
    // the first failure, of a read or of `visit`, and returns it.
    arc::Outcome forEach(arc::ByteSource& archive,
                         const std::function<arc::Outcome(Member&)>& visit) const;

  private:
    struct Span {
        uint64_t start;    // the local header
        uint64_t shortest; // header and data at their shortest: a header of the name, no extra
    };
    // The first entry in order whose header lies past the directory or whose header and data
    // overlap what follows them, with its reason; a second reading, made only when the sorted
    // spans showed there is one.
    arc::Outcome findOverlap(arc::ByteSource& archive) const;
    // Where the next local header after `start` (or the directory) begins.
    uint64_t limitAfter(uint64_t start) const;

    EndRecord end_{};
    std::vector<Span> spans_; // sorted by start
};

// Checks a member's local header against its entry and sets its dataOffset. `head` holds the
// first bytes at its headerOffset (at most up to its limit); what the header has beyond them is
// read from `archive` into `scratch`. BrokenHeader when it is not there, names another file,
// method or flags, has another CRC-32 or sizes (unless they follow the data in a descriptor), or
// reaches past its limit with its data; ReadError when it cannot be read.
arc::Outcome checkLocalHeader(arc::ByteSource& archive, Member& member,
                              std::span<const uint8_t> head, std::vector<uint8_t>& scratch);

} // namespace unzip
