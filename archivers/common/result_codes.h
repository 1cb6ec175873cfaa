#pragma once
// The error codes of the libraries' five calls, by name: what the libraries return and what the
// program and the tests compare with. A call returns them as int16_t; the names hold their bits
// as the codes are written (0x8005 to 0x802B are library errors, anything else below zero is
// not one).

#include <cstdint>

namespace arc {

inline constexpr uint16_t kFirstLibraryError = 0x8005;
inline constexpr uint16_t kMemberCrc = 0x800C;      // a member's CRC or size does not match
inline constexpr uint16_t kBrokenData = 0x8014;     // broken compressed data
inline constexpr uint16_t kHeaderChecksum = 0x8016; // a header's own checksum does not match
inline constexpr uint16_t kBrokenHeader = 0x8017;
inline constexpr uint16_t kCannotOpen = 0x8018;
inline constexpr uint16_t kReadError = 0x801A;  // also data that ends too soon
inline constexpr uint16_t kNotArchive = 0x801B; // not an archive of this format
inline constexpr uint16_t kBadCommand = 0x801C;
inline constexpr uint16_t kOutOfMemory = 0x801D;
inline constexpr uint16_t kBusy = 0x801F; // a call came while the library was running
inline constexpr uint16_t kLastLibraryError = 0x802B;

// The code as a call returns it.
constexpr int16_t returned(uint16_t code) {
    return static_cast<int16_t>(code);
}

} // namespace arc
