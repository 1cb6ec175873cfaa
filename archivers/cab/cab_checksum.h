#pragma once
// The checksum of a cabinet's data blocks: the block's bytes taken as little-endian 32-bit words
// and XORed, a last partial word taken most significant byte first, then the block's two size
// fields the same way. A stored checksum of 0 means none was computed.

#include <cstddef>
#include <cstdint>

namespace cab {

uint32_t checksum(const uint8_t* data, size_t len, uint32_t seed);

// The checksum of a block: its data, then the four bytes of its size fields as stored.
uint32_t blockChecksum(const uint8_t* data, size_t len, const uint8_t sizes[4]);

} // namespace cab
