#include "archivers/cab/cab_checksum.h"

#include <bit>
#include <cstring>

namespace cab {

// Whole words are loaded as the machine stores them.
static_assert(std::endian::native == std::endian::little);

uint32_t checksum(const uint8_t* data, size_t len, uint32_t seed) {
    // XOR is taken eight bytes at a time and folded: the same words, fewer steps.
    uint64_t wide = 0;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        wide ^= word;
    }
    uint32_t sum = seed ^ static_cast<uint32_t>(wide) ^ static_cast<uint32_t>(wide >> 32);
    if (i + 4 <= len) {
        sum ^= static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
               static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
        i += 4;
    }
    uint32_t tail = 0;
    for (; i < len; ++i)
        tail = tail << 8 | data[i];
    return sum ^ tail;
}

uint32_t blockChecksum(const uint8_t* data, size_t len, const uint8_t sizes[4]) {
    return checksum(sizes, 4, checksum(data, len, 0));
}

} // namespace cab
