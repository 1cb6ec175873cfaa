#include "archivers/unlha/crc16.h"

#include <array>
#include <cstring>

namespace unlha {

namespace {

// kTables[k][b]: the CRC of byte b followed by k zero bytes, so eight bytes are summed with one
// look-up each in eight tables.
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
        t[0][i] = c;
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

constexpr Tables kTables = makeTables();

} // namespace

uint16_t crc16(uint16_t crc, const uint8_t* data, size_t len) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "the eight-byte step reads little-endian");
    uint32_t c = crc;
    for (; len >= 8; data += 8, len -= 8) {
        uint64_t word;
        std::memcpy(&word, data, sizeof word);
        word ^= c;
        c = kTables[7][word & 0xFF] ^ kTables[6][(word >> 8) & 0xFF] ^
            kTables[5][(word >> 16) & 0xFF] ^ kTables[4][(word >> 24) & 0xFF] ^
            kTables[3][(word >> 32) & 0xFF] ^ kTables[2][(word >> 40) & 0xFF] ^
            kTables[1][(word >> 48) & 0xFF] ^ kTables[0][word >> 56];
    }
    for (; len > 0; ++data, --len)
        c = (c >> 8) ^ kTables[0][(c ^ *data) & 0xFF];
    return static_cast<uint16_t>(c);
}

} // namespace unlha
