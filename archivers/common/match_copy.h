#pragma once
// The copy of an LZ77 match inside a linear window: `length` bytes from `distance` bytes back,
// where the copy may overlap what it writes. Every decoder of the libraries copies its matches
// through here.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace arc {

// How far past the end of its match copyMatch may write: the window keeps this much room.
inline constexpr size_t kMatchCopySlack = 16;

namespace detail {

// kPhase[d][i] = i % d: where in a pattern of d bytes the i-th byte of the repeat comes from.
struct PhaseTable {
    uint8_t at[16][16];
    constexpr PhaseTable() : at{} {
        for (unsigned d = 1; d < 16; ++d)
            for (unsigned i = 0; i < 16; ++i)
                at[d][i] = static_cast<uint8_t>(i % d);
    }
};
inline constexpr PhaseTable kPhase{};

} // namespace detail

// Copies a match of `length` bytes (at least 1) from `distance` bytes back (at least 1, and no
// farther back than the window's start); may write up to kMatchCopySlack bytes past its end.
inline void copyMatch(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    uint8_t* const end = dst + length;
    if (distance >= 16) {
        // 16 bytes at a time, each from at least 16 bytes back: no block overlaps its source.
        do {
            std::memcpy(dst, src, 16);
            dst += 16;
            src += 16;
        } while (dst < end);
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        // A short repeating pattern, widened to 16 bytes: each store writes a whole number of
        // repeats and the next starts where that number ends, so every byte comes from a
        // register instead of from a byte written just before.
        uint8_t pattern[16];
        for (unsigned i = 0; i < 16; ++i)
            pattern[i] = src[detail::kPhase.at[distance][i]];
        const size_t step = 16 - 16 % distance;
        do {
            std::memcpy(dst, pattern, 16);
            dst += step;
        } while (dst < end);
    }
}

} // namespace arc
