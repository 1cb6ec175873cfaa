#pragma once
// The members of a ZIP archive as its central directory lists them, and their local headers,
// which must agree with the directory. No two members may share bytes: an archive whose entries
// overlap each other's headers and data expands without bound, and the directory alone shows it
// before anything is decoded.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/unzip/end_record.h"
#include <cstdint>
#include <span>
#include <string_view>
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
    uint16_t flags;      // general purpose bit flags
    uint16_t nameLength; // its name, at nameAt in the directory's names
    size_t nameAt;
    bool encrypted() const { return (flags & 1) != 0; }
};

class Directory {
  public:
    // Reads the directory `end` describes in `archive` (offset 0 at the archive's start). Ok;
    // BrokenHeader for an entry that is not as it should be, or members whose headers and data
    // (as far as the directory tells them) overlap; ReadError when it cannot be read.
    arc::Outcome read(arc::ByteSource& archive, const EndRecord& end);

    std::vector<Member>& members() { return members_; }
    // A member's name as stored.
    std::string_view name(const Member& member) const {
        return {reinterpret_cast<const char*>(names_.data()) + member.nameAt, member.nameLength};
    }

    // Checks a member's local header against its entry and sets its dataOffset. `head` holds the
    // first bytes at its headerOffset (at most up to its limit); what the header has beyond
    // them is read from `archive`. BrokenHeader when it is not there, names another file,
    // method or flags, has another CRC-32 or sizes (unless they follow the data in a
    // descriptor), or reaches past its limit with its data; ReadError when it cannot be read.
    arc::Outcome checkLocalHeader(arc::ByteSource& archive, Member& member,
                                  std::span<const uint8_t> head);

  private:
    std::vector<Member> members_;
    std::vector<uint8_t> names_;
    std::vector<uint8_t> header_; // a local header too long for its head
};

} // namespace unzip
