#include "archivers/unlha/crc16.h"

#include <array>
#include <cstring>
#include <immintrin.h>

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

uint16_t crc16Sliced(uint16_t crc, const uint8_t* data, size_t len) {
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

// Folding with carry-less multiplication. The CRC of a message depends only on the message as a
// polynomial modulo P = x^16 + x^15 + x^2 + 1, so a 16-byte block A followed by 16 more bytes B
// can be replaced by A * x^128 + B reduced to 128 bits: A's two halves times x^192 and x^128 mod
// P. Sixteen bytes are loaded little-endian, so bit i stands for x^(127-i) (the CRC reads each
// byte's lowest bit first), and the product of two such 64-bit halves comes out one place short;
// the constants are therefore x^191 and x^127 mod P. What is left at the end is 16 bytes with the
// CRC of all that came before, summed by the tables.

// x^n mod P, bit-reflected into 64 bits (the coefficient of x^e at bit 63 - e).
constexpr uint64_t foldConstant(unsigned n) {
    uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x18005;
    }
    uint64_t reflected = 0;
    for (unsigned e = 0; e < 16; ++e)
        if (r >> e & 1) reflected |= uint64_t{1} << (63 - e);
    return reflected;
}

// Folding over 16 bytes, and over 64 (four blocks at once, so the multiplications overlap).
constexpr uint64_t kFold16Low = foldConstant(128 + 64 - 1), kFold16High = foldConstant(128 - 1);
constexpr uint64_t kFold64Low = foldConstant(512 + 64 - 1), kFold64High = foldConstant(512 - 1);

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i acc, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse4.1"))) uint16_t crc16Folded(uint16_t crc, const uint8_t* data,
                                                              size_t len) {
    const auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // The running CRC joins the first two bytes, as the byte-wise update would put it there.
    __m128i a0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(crc));
    __m128i a1 = load(data + 16), a2 = load(data + 32), a3 = load(data + 48);
    data += 64;
    len -= 64;
    const __m128i k64 =
        _mm_set_epi64x(static_cast<long long>(kFold64High), static_cast<long long>(kFold64Low));
    for (; len >= 64; data += 64, len -= 64) {
        a0 = fold(a0, k64, load(data));
        a1 = fold(a1, k64, load(data + 16));
        a2 = fold(a2, k64, load(data + 32));
        a3 = fold(a3, k64, load(data + 48));
    }
    const __m128i k16 =
        _mm_set_epi64x(static_cast<long long>(kFold16High), static_cast<long long>(kFold16Low));
    __m128i acc = fold(fold(fold(a0, k16, a1), k16, a2), k16, a3);
    for (; len >= 16; data += 16, len -= 16)
        acc = fold(acc, k16, load(data));
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), acc);
    return crc16Sliced(crc16Sliced(0, last, sizeof last), data, len);
}

bool canFold() {
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

} // namespace

uint16_t crc16(uint16_t crc, const uint8_t* data, size_t len) {
    if (len >= 128 && canFold()) return crc16Folded(crc, data, len);
    return crc16Sliced(crc, data, len);
}

} // namespace unlha
