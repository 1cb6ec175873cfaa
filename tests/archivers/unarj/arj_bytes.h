#pragma once
// Fixtures of the UNARJ.DLL tests as bytes, the header edits the tests make to them (with the
// header CRC-32 put right, so a row tests the field and not the checksum), and short ways to run
// the library's checks over bytes in memory.

#include <cstdint>
#include <string>
#include <vector>

namespace arjtest {

using Bytes = std::vector<uint8_t>;

std::string fixturePath(const std::string& name);
Bytes fixture(const std::string& name);

// One header block of a sound archive: [0] is the main header, then one per member.
struct Block {
    size_t offset;      // of the header id
    uint16_t basicSize; // the basic header starts at offset + 4
    size_t extOffset;   // the first extended header size, after the basic header's CRC-32
    size_t dataOffset;  // of the compressed bytes (member headers)
    uint32_t compressedSize;
};
std::vector<Block> blocks(const Bytes& bytes);

// Sets bytes of a basic header (at `field` from its start) and computes its CRC-32 again.
void patchHeader(Bytes& bytes, const Block& block, size_t field, const Bytes& value);
void patchHeader32(Bytes& bytes, const Block& block, size_t field, uint32_t value);

// Field offsets inside a basic header.
inline constexpr size_t kFirstHeaderSize = 0, kMinVersion = 2, kFlags = 4, kMethod = 5,
                        kFileType = 6, kCompressedSize = 12, kOriginalSize = 16, kCrc = 20;

// The library's checks over memory.
int16_t testCode(const Bytes& bytes);    // the test command's result code
bool structureSound(const Bytes& bytes); // mode 2
bool recognised(const Bytes& bytes);     // mode 0

// A DOS program of our own of `size` bytes: an MZ header, then filler with false header ids
// (a size over 2600, and a plausible size with a wrong CRC-32) that the search must pass over.
Bytes dosStub(size_t size);
// The same with an MS-DOS header that tells the program's size, as a real stub's does.
Bytes sizedDosStub(size_t size);

// The test command's result code and the reason the library reports for it.
struct Verdict {
    uint16_t code;
    std::string reason;
};
Verdict testVerdict(const Bytes& bytes);

// Codes compare as their 16-bit pattern, written as in the result table.
inline uint16_t code(int16_t value) {
    return static_cast<uint16_t>(value);
}

} // namespace arjtest
