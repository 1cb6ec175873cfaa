#pragma once
// LHA's CRC-16 (the ARC polynomial 0xA001, reflected, starting at 0), used by the header CRC of
// levels 2 and 3. The members' data CRC comes from the decoder, which computes the same one.

#include <cstddef>
#include <cstdint>

namespace unlha {

uint16_t crc16(uint16_t crc, const uint8_t* data, size_t len);

} // namespace unlha
