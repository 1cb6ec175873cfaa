#pragma once
// LZH archives made in a test: members stored (-lh0-) under level-0 headers, each with its header
// checksum and its data's CRC-16 right, so a test changes exactly the byte it means to damage.

#include <cstdint>
#include <string>
#include <vector>

namespace stored_lzh {

using Bytes = std::vector<uint8_t>;

// LHA's CRC-16 (the polynomial 0xA001, reflected, from 0), a bit at a time.
inline uint16_t crc16(const std::string& data) {
    uint16_t crc = 0;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// One member: its header (at the front) and its data.
inline Bytes member(const std::string& name, const std::string& data) {
    Bytes h{0, 0, '-', 'l', 'h', '0', '-'};
    const auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h.push_back(uint8_t(v >> (8 * i)));
    };
    le32(uint32_t(data.size())); // packed
    le32(uint32_t(data.size())); // original
    le32(0x58210000);            // time and date
    h.push_back(0x20);           // attribute
    h.push_back(0);              // level
    h.push_back(uint8_t(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    const uint16_t crc = crc16(data);
    h.push_back(uint8_t(crc));
    h.push_back(uint8_t(crc >> 8));
    h[0] = uint8_t(h.size() - 2);
    uint8_t sum = 0;
    for (size_t i = 2; i < h.size(); ++i)
        sum = uint8_t(sum + h[i]);
    h[1] = sum;
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// The members named a.txt, b.txt, ...: "member 0", "member 1", ...; those in `damagedData` with
// the last byte of their data changed, the one at `brokenHeader` (if any) with a wrong header
// checksum; then the end mark.
inline Bytes archive(int members, const std::vector<int>& damagedData, int brokenHeader = -1) {
    Bytes bytes;
    for (int i = 0; i < members; ++i) {
        Bytes m = member(std::string(1, char('a' + i)) + ".txt", "member " + std::to_string(i));
        for (int d : damagedData)
            if (d == i) m.back() ^= 0x01;
        if (i == brokenHeader) m[1] ^= 0xFF;
        bytes.insert(bytes.end(), m.begin(), m.end());
    }
    bytes.push_back(0);
    return bytes;
}

} // namespace stored_lzh
