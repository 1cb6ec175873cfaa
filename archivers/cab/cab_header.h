#pragma once
// One cabinet file's own tables: the header (its reserve fields and the names of the cabinets
// before and after it in a set), the folders (each an independently compressed stream of data
// blocks) and the files (each a range of a folder's uncompressed stream). All fields are
// little-endian; every size and offset is checked against the cabinet before it is used.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/common/report.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cab {

inline constexpr uint8_t kSignature[4] = {'M', 'S', 'C', 'F'};
inline constexpr uint32_t kFixedHeaderSize = 36;

// Header flags.
inline constexpr uint16_t kPrevCabinet = 0x0001;
inline constexpr uint16_t kNextCabinet = 0x0002;
inline constexpr uint16_t kReservePresent = 0x0004;

// A file's folder index, or where it continues.
inline constexpr uint16_t kContinuedFromPrev = 0xFFFD;
inline constexpr uint16_t kContinuedToNext = 0xFFFE;
inline constexpr uint16_t kContinuedBoth = 0xFFFF;

// A file attribute: the name is UTF-8, not the system's code page.
inline constexpr uint16_t kNameIsUtf8 = 0x80;

// Data blocks: a block decodes to at most 32 KiB and holds at most that plus 6 KiB (what a
// compressor may need for data that does not compress).
inline constexpr uint32_t kMaxBlockUncompressed = 32768;
inline constexpr uint32_t kMaxBlockData = 32768 + 6144;
inline constexpr uint32_t kDataHeaderSize = 8;

enum Method : uint8_t { kStored = 0, kMszip = 1, kQuantum = 2, kLzx = 3 };

struct Folder {
    uint32_t dataOffset = 0; // the first data block, from the cabinet's start
    uint16_t blockCount = 0; // data blocks of the folder in this cabinet
    uint16_t compression = 0;
    Method method() const { return static_cast<Method>(compression & 0x000F); }
    unsigned windowBits() const { return (compression >> 8) & 0x1F; }
};

// A method's name, in reasons and in a file's record.
const char* methodName(Method method);
// A folder's compression as a file's record gives it: the method's name, and for Quantum and LZX
// the bits of its window ("LZX:21").
std::string methodText(const Folder& folder);

struct File {
    uint32_t size = 0;
    uint32_t folderOffset = 0; // where its bytes start in its folder's uncompressed stream
    uint16_t folder = 0;       // index, or one of the kContinued values
    uint16_t attributes = 0;
    std::string name; // as stored
    arc::CodePage codePage() const {
        return (attributes & kNameIsUtf8) != 0 ? arc::CodePage::Utf8 : arc::CodePage::ShiftJis;
    }
    uint64_t end() const { return uint64_t{folderOffset} + size; }
};

struct Cabinet {
    uint32_t size = 0; // the cabinet's length as its header gives it
    uint16_t flags = 0;
    uint16_t setId = 0;
    uint16_t index = 0; // its place in the set, from 0
    uint16_t headerReserve = 0;
    uint8_t folderReserve = 0;
    uint8_t dataReserve = 0;
    std::string prevName, nextName; // the neighbours' file names, as stored
    std::vector<Folder> folders;
    std::vector<File> files;

    // Folder 0 began in the previous cabinet; the last folder goes on in the next one.
    bool continuesFromPrev() const;
    bool continuesToNext() const;
    // The index in `folders` of the folder holding a file's bytes.
    uint16_t folderOf(const File& file) const;
};

// The first bytes of a cabinet header: where a search looks further.
bool looksLikeHeader(const uint8_t* bytes);

// Reads and checks the cabinet that starts at the first byte of `src`: its header, reserve
// fields, names and tables, every offset inside the cabinet and the cabinet inside `src`.
// NotArchive without the signature; ReadError when `src` ends before the cabinet does.
arc::Outcome readCabinet(arc::ByteSource& src, Cabinet& cab);

} // namespace cab
