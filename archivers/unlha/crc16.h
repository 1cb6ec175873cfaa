#pragma once
// LHA's CRC-16 (the ARC polynomial 0xA001, reflected, starting at 0): the header CRC of levels 2
// and 3 and every member's data CRC. Long inputs are folded sixteen bytes at a time with
// carry-less multiplication where the processor has it, everything else is summed eight bytes
// per step (slicing by eight), so a member's CRC costs a fraction of its decoding.

#include "archivers/common/byte_source.h"
#include <cstddef>
#include <cstdint>

namespace unlha {

uint16_t crc16(uint16_t crc, const uint8_t* data, size_t len);

// The sink a member is decoded to: it keeps nothing but the CRC-16 and the length.
class Crc16Sink final : public arc::Sink {
  public:
    void put(const uint8_t* data, size_t len) override {
        crc_ = crc16(crc_, data, len);
        length_ += len;
    }
    uint16_t crc() const { return crc_; }
    uint64_t length() const { return length_; }

  private:
    uint16_t crc_ = 0;
    uint64_t length_ = 0;
};

} // namespace unlha
