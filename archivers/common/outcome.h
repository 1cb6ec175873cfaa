#pragma once
// What a library's test found, and the one table from that to the result code it returns.

#include <cstdint>

namespace arc {

enum class Outcome : uint8_t {
    Ok,
    CannotOpen,     // 0x8018
    ReadError,      // 0x801A (also truncated data)
    NotArchive,     // 0x801B not an archive of this format
    BrokenHeader,   // 0x8017
    HeaderChecksum, // 0x8016
    MemberCrc,      // 0x800C member CRC or size mismatch
    BrokenData,     // 0x8014 broken compressed data
    OutOfMemory,    // 0x801D
    BadCommand,     // 0x801C
};

int16_t resultCode(Outcome outcome);
// The outcome a library's result code stands for (one of ours, or another library's of the same
// kind); a code that is no failure of ours reads as broken data.
Outcome outcomeOfCode(int16_t code);

// The result of the test command: the first failing member's outcome, or Ok with the number of
// members that were skipped (encrypted, or a method the library does not decode).
struct TestResult {
    Outcome outcome = Outcome::Ok;
    uint32_t skipped = 0;
};

// Ok gives the skipped count (capped at 32767); anything else gives its code.
int16_t resultCode(const TestResult& result);

} // namespace arc
