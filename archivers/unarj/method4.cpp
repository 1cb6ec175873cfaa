#include "archivers/unarj/method4.h"

#include "archivers/common/match_copy.h"
#include "archivers/common/report.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace arj {

namespace {

using arc::Outcome;

constexpr size_t kHistory = 16 * 1024; // more than the farthest match, 15 872 bytes back
constexpr size_t kWindow = kHistory + 48 * 1024;
constexpr unsigned kMaxMatch = 256; // length code 254 + 2

// Bits most significant first. Past the end of the stream it reads zeros and remembers how many,
// so the decoder can tell a stream that ran out from one that ended on time.
class BitReader {
  public:
    explicit BitReader(arc::InputStream& in) : in_(in) {}

    // At least 57 bits are buffered afterwards: enough for the longest code and its extra bits.
    void refill() {
        if (count_ <= 56 && len_ - pos_ >= 8) {
            // Eight bytes at once; only the whole bytes that fit are kept.
            uint64_t next;
            std::memcpy(&next, chunk_ + pos_, 8);
            if constexpr (std::endian::native == std::endian::little)
                next = __builtin_bswap64(next);
            const unsigned bytes = (64 - count_) / 8;
            bits_ |= next >> count_;
            count_ += 8 * bytes;
            pos_ += bytes;
            bits_ &= count_ == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> count_);
            return;
        }
        while (count_ <= 56) {
            uint64_t byte = 0;
            if (pos_ < len_ || load()) {
                byte = chunk_[pos_++];
            } else {
                padBits_ += 8;
            }
            bits_ |= byte << (56 - count_);
            count_ += 8;
        }
    }
    uint32_t peek(unsigned n) const { return static_cast<uint32_t>(bits_ >> (64 - n)); }
    void skip(unsigned n) {
        bits_ <<= n;
        count_ -= n;
    }
    uint32_t take(unsigned n) {
        if (n == 0) return 0;
        const uint32_t value = peek(n);
        skip(n);
        return value;
    }
    // 1-bits up to `most`, and the 0-bit that stops them when there are fewer.
    unsigned takeOnes(unsigned most) {
        const auto top = static_cast<uint8_t>(peek(8));
        const unsigned ones = std::min<unsigned>(std::countl_one(top), most);
        skip(ones < most ? ones + 1 : ones);
        return ones;
    }
    // Bits past the end of the stream have been taken: the padding is no longer all buffered.
    bool overrun() const { return padBits_ > count_; }
    // Bits of the stream taken so far, padding included.
    uint64_t bitsTaken() const { return (loaded_ - (len_ - pos_)) * 8 + padBits_ - count_; }

  private:
    bool load() {
        len_ = in_.read(chunk_, sizeof chunk_);
        loaded_ += len_;
        pos_ = 0;
        return len_ > 0;
    }

    arc::InputStream& in_;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
    uint64_t padBits_ = 0;
    uint64_t loaded_ = 0; // bytes read from the stream
    size_t pos_ = 0, len_ = 0;
    uint8_t chunk_[4096];
};

// Length code: w 1-bits (at most 7), then w bits b; n = 2^w - 1 + b, 0 to 254.
unsigned lengthCode(BitReader& bits) {
    const unsigned w = bits.takeOnes(7);
    return (1u << w) - 1 + bits.take(w);
}

// Distance code: k 1-bits (at most 4), then 9 + k bits b; d = 512 (2^k - 1) + b, 0 to 15 871.
unsigned distanceCode(BitReader& bits) {
    const unsigned k = bits.takeOnes(4);
    return 512 * ((1u << k) - 1) + bits.take(9 + k);
}

} // namespace

// A match's copy may write past its end, beyond the window's last match.
Method4Decoder::Method4Decoder()
    : window_(std::make_unique_for_overwrite<uint8_t[]>(kWindow + arc::kMatchCopySlack)) {}

Outcome Method4Decoder::decode(arc::InputStream& in, uint64_t outSize, arc::Sink& out) {
    const uint64_t packedBits = in.remaining() * 8;
    BitReader bits(in);
    // Not cleared between members: no match reaches before the member's first byte.
    uint8_t* const win = window_.get();
    size_t pos = 0, flushed = 0;
    uint64_t produced = 0;
    const auto streamEnded = [&in] {
        if (in.failed()) return Outcome::ReadError;
        return arc::fail(Outcome::BrokenData, arc::Reason::DataEndsEarly);
    };

    while (produced < outSize) {
        if (pos > kWindow - kMaxMatch) {
            out.put(win + flushed, pos - flushed);
            std::memmove(win, win + pos - kHistory, kHistory);
            pos = flushed = kHistory;
        }
        bits.refill();
        if (bits.overrun()) return streamEnded();
        const unsigned n = lengthCode(bits);
        if (n == 0) {
            win[pos++] = static_cast<uint8_t>(bits.take(8));
            ++produced;
            continue;
        }
        const unsigned length = n + 2;
        const unsigned distance = distanceCode(bits);
        if (length > outSize - produced)
            return arc::fail(Outcome::BrokenData, arc::Reason::MatchPastOriginalSize);
        if (distance >= produced)
            return arc::fail(Outcome::BrokenData, arc::Reason::MatchBeforeFirstByte);
        arc::copyMatch(win + pos, distance + 1, length);
        pos += length;
        produced += length;
    }
    if (bits.overrun()) return streamEnded();
    out.put(win + flushed, pos - flushed);
    if (in.failed()) return Outcome::ReadError;
    // The stream ends in the range's last byte: a whole byte left over is damage too.
    if (packedBits - bits.bitsTaken() >= 8)
        return arc::fail(Outcome::BrokenData, arc::Reason::DataBytesUnread,
                         {(packedBits - bits.bitsTaken()) / 8, packedBits / 8});
    return Outcome::Ok;
}

} // namespace arj
