#pragma once
// Bits of a member's compressed data, least significant bit of each byte first, as every ZIP
// method packs them. A read past the end gives zero bits and marks the reader short, so a decoder
// loop needs one check per symbol and can never run on without input.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include <bit>
#include <cstdint>
#include <cstring>

namespace unzip {

class BitReader {
  public:
    explicit BitReader(arc::InputStream& in) : in_(in) {}

    // The next n bits (n <= 32) without using them; zeros stand in for bits past the end.
    uint32_t peek(unsigned n) {
        if (count_ < n) [[unlikely]]
            refill();
        return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    }
    void skip(unsigned n) {
        if (n > count_) {
            short_ = true;
            bits_ = 0;
            count_ = 0;
            return;
        }
        bits_ >>= n;
        count_ -= n;
    }
    uint32_t take(unsigned n) {
        uint32_t value = peek(n);
        skip(n);
        return value;
    }
    void alignToByte() { skip(count_ % 8); }
    // Bits still to be had, up to the n asked for.
    unsigned available(unsigned n) {
        if (count_ < n) refill();
        return count_ < n ? count_ : n;
    }
    // True once a decoder asked for bits the input does not have (or could not be read).
    bool isShort() const { return short_ || in_.failed(); }
    // Whole bytes of the input not yet used: those still to be read and those read ahead.
    uint64_t unusedBytes() const { return in_.remaining() + (len_ - pos_) + count_ / 8; }
    // What a decoder returns once the reader is short: the input failed, or the data was cut.
    arc::Outcome shortOutcome() const {
        return in_.failed() ? arc::Outcome::ReadError : arc::Outcome::BrokenData;
    }

    // The bit buffer in a decoder's locals for its inner loop, where a byte written to the output
    // cannot make the compiler read it again from memory. It refills only from whole 8 bytes of
    // the buffer: the loop runs while the buffer holds enough of them, and gives the state back
    // before anything else reads bits.
    struct Fast {
        uint64_t bits;
        unsigned count;
        const uint8_t* next;
        const uint8_t* end;

        size_t buffered() const { return static_cast<size_t>(end - next); }
        // Needs buffered() >= 8.
        void refill() {
            uint64_t more;
            std::memcpy(&more, next, sizeof more);
            if constexpr (std::endian::native == std::endian::big) more = __builtin_bswap64(more);
            bits |= more << count;
            next += (63 - count) >> 3;
            count |= 56;
        }
        uint32_t peek(unsigned n) const {
            return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1));
        }
        void skip(unsigned n) {
            bits >>= n;
            count -= n;
        }
    };
    Fast takeFast() const { return {bits_, count_, buf_ + pos_, buf_ + len_}; }
    void giveBack(const Fast& fast) {
        bits_ = fast.bits;
        count_ = fast.count;
        pos_ = static_cast<size_t>(fast.next - buf_);
    }

  private:
    // Tops `bits_` up to 56 to 63 bits: eight bytes at once while the buffer holds them (the bits
    // above count_ are those of the next bytes or zeros, so or-ing them in again changes nothing).
    void refill() {
        if (len_ - pos_ >= 8) {
            uint64_t next;
            std::memcpy(&next, buf_ + pos_, sizeof next);
            if constexpr (std::endian::native == std::endian::big) next = __builtin_bswap64(next);
            bits_ |= next << count_;
            pos_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        refillSlowly();
    }
    void refillSlowly();

    arc::InputStream& in_;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
    bool short_ = false;
    size_t pos_ = 0, len_ = 0;
    uint8_t buf_[4096];
};

} // namespace unzip
