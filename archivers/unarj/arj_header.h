#pragma once
// One ARJ header block as it lies in the file: the id 0x60 0xEA, the basic header size, the basic
// header with its CRC-32, then the chain of extended headers (size, data, CRC-32) that ends with a
// size of 0. A basic header size of 0 is the end marker of the archive.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/common/report.h"
#include <cstdint>
#include <string>

namespace arj {

inline constexpr uint8_t kHeaderId[2] = {0x60, 0xEA};
inline constexpr uint16_t kMaxBasicHeaderSize = 2600;
// The fixed part every basic header starts with, up to and including the host data.
inline constexpr uint8_t kMinFirstHeaderSize = 30;

enum Flag : uint8_t {
    kGarbled = 0x01,        // encrypted with a password
    kVolume = 0x04,         // the member continues in the next volume
    kExtFilePosition = 0x08 // the member's part starts inside the file it belongs to
};

enum FileType : uint8_t {
    kBinary = 0,
    kText = 1,
    kCommentHeader = 2, // also the type of the main header
    kDirectory = 3,
    kVolumeLabel = 4,
    kChapterLabel = 5,
};

struct Header {
    bool end = false; // the end marker: nothing below is set
    uint8_t version = 0;
    uint8_t minVersion = 0; // the oldest ARJ that can extract it
    uint8_t flags = 0;
    uint8_t method = 0;
    uint8_t fileType = 0;
    uint32_t compressedSize = 0;
    uint32_t originalSize = 0;
    uint32_t crc = 0;   // CRC-32 of the original bytes
    std::string name;   // as stored (Shift-JIS on MS-DOS), for the report only
    uint8_t hostOs = 0; // the system that wrote it: 0 MS-DOS, 2 Unix, 8 NeXT...
    // The code page of its name: Unix's where a Unix system wrote it, else Japanese MS-DOS's.
    arc::CodePage codePage() const {
        return hostOs == 2 || hostOs == 8 ? arc::CodePage::UnixOrDos : arc::CodePage::ShiftJis;
    }
    uint64_t next = 0; // the offset just past the header block
};

// Reads the header block at `offset`. ReadError when the file ends inside it; BrokenHeader when
// there is no header id, the basic header is over 2600 bytes or its fields do not fit it, or an
// extended header runs past the end of the file; HeaderChecksum when a CRC-32 does not match.
arc::Outcome readHeader(arc::ByteSource& src, uint64_t offset, Header& header);

// The archive search's test: a basic header (not the end marker) with a matching CRC-32 starts
// at `offset`; otherwise why not.
arc::Outcome checkBasicHeaderAt(arc::ByteSource& src, uint64_t offset);

} // namespace arj
