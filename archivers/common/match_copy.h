#pragma once
// The copy of an LZ77 match inside a linear window: `length` bytes from `distance` bytes back,
// where the copy may overlap what it writes. Every decoder of the libraries copies its matches
// through here.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace arc {

// How far past the end of its match copyMatch may write: the window keeps this much room.
inline constexpr size_t kMatchCopySlack = 32;

namespace detail {

// kPhase.at[d][i] = i % d: where in a pattern of d bytes the i-th byte of the repeat comes from;
// kPhase.step[d]: the bytes of the whole repeats in 16 (a division would cost more than a copy).
struct PhaseTable {
    uint8_t at[16][16];
    uint8_t step[16];
    constexpr PhaseTable() : at{}, step{} {
        for (unsigned d = 1; d < 16; ++d) {
            for (unsigned i = 0; i < 16; ++i)
                at[d][i] = static_cast<uint8_t>(i % d);
            step[d] = static_cast<uint8_t>(16 - 16 % d);
        }
    }
};
inline constexpr PhaseTable kPhase{};

// Copies in blocks of kBlock bytes, each from at least kBlock bytes back, so that no block
// overlaps its source. The first two go whatever the length: most matches are that short, and a
// branch on a length that varies from match to match costs more than the copy.
template <size_t kBlock> void copyBlocks(uint8_t* dst, const uint8_t* src, uint8_t* end) {
    std::memcpy(dst, src, kBlock);
    std::memcpy(dst + kBlock, src + kBlock, kBlock);
    for (dst += 2 * kBlock, src += 2 * kBlock; dst < end; dst += kBlock, src += kBlock)
        std::memcpy(dst, src, kBlock);
}

// A short repeating pattern, widened to 16 bytes: each store writes a whole number of repeats and
// the next starts where that number ends, so every byte comes from a register instead of from a
// byte written just before. Rare in most data, and kept out of line so that it takes no
// registers from the decoding loops that copy through here.
[[gnu::noinline]] inline void copyPattern(uint8_t* dst, size_t distance, uint8_t* end) {
    const uint8_t* src = dst - distance;
    uint8_t pattern[16];
    for (unsigned i = 0; i < 16; ++i)
        pattern[i] = src[kPhase.at[distance][i]];
    const size_t step = kPhase.step[distance];
    do {
        std::memcpy(dst, pattern, 16);
        dst += step;
    } while (dst < end);
}

} // namespace detail

// Copies a match of `length` bytes (at least 1) from `distance` bytes back (at least 1, and no
// farther back than the window's start); may write up to kMatchCopySlack bytes past its end.
inline void copyMatch(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    uint8_t* const end = dst + length;
    if (distance >= 16) {
        detail::copyBlocks<16>(dst, src, end);
    } else if (distance >= 8) {
        detail::copyBlocks<8>(dst, src, end);
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        detail::copyPattern(dst, distance, end);
    }
}

} // namespace arc
