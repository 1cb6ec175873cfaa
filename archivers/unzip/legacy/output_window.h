#pragma once
// The decoded bytes of one member: the last 64 KiB kept for back references (the largest window
// of any method here) in front of the bytes not yet given to the sink, which get them once
// kChunk have come out. It never produces more than the member's uncompressed size. The window
// starts as zeros, which is what a reference reaching before the first byte copies.

#include "archivers/common/byte_source.h"
#include "archivers/common/match_copy.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace unzip {

class OutputWindow {
  public:
    static constexpr uint32_t kSize = 1u << 16;

    OutputWindow(arc::Sink& sink, uint64_t outSize) : sink_(sink), outSize_(outSize) {
        std::memset(buf_, 0, kSize);
    }
    ~OutputWindow() { sink_.put(bytes() + kSize, pos_ - kSize); }
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;

    bool full() const { return produced_ == outSize_; }
    uint64_t produced() const { return produced_; }
    uint64_t remaining() const { return outSize_ - produced_; }

    void put(uint8_t byte) {
        if (full()) return;
        buf_[pos_++] = static_cast<char8_t>(byte);
        ++produced_;
        if (pos_ == kEnd) flush();
    }
    // Copies length bytes from distance (1 to kSize) back; the copy may overlap what it writes.
    void copy(uint32_t distance, uint64_t length) {
        length = std::min(length, remaining());
        while (length > 0) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length, kEnd - pos_));
            arc::copyMatch(bytes() + pos_, distance, n);
            pos_ += n;
            produced_ += n;
            length -= n;
            if (pos_ == kEnd) flush();
        }
    }

    // For a decoder's inner loop, which writes bytes straight into the window: where the next
    // byte goes, how many may go there before the next flush (or the member's end), and the
    // count written, given back. Matches copied there may write kMatchCopySlack bytes past it.
    uint8_t* cursor() { return bytes() + pos_; }
    uint32_t room() const {
        return static_cast<uint32_t>(std::min<uint64_t>(kEnd - pos_, remaining()));
    }
    void advance(uint32_t n) {
        pos_ += n;
        produced_ += n;
        if (pos_ == kEnd) flush();
    }

  private:
    static constexpr uint32_t kChunk = 1u << 18;
    static constexpr uint32_t kEnd = kSize + kChunk;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(buf_); }

    // Gives the sink the chunk and keeps its last kSize bytes as the history.
    void flush() {
        sink_.put(bytes() + kSize, kChunk);
        std::memmove(buf_, buf_ + kChunk, kSize);
        pos_ = kSize;
    }

    arc::Sink& sink_;
    uint64_t outSize_;
    uint64_t produced_ = 0;
    uint32_t pos_ = kSize;
    // Left as it is past the history: every byte there is written before it is read. char8_t,
    // unlike uint8_t, aliases no other type: a byte put here does not make the compiler reload
    // the decoder's bit buffer and counts.
    char8_t buf_[kEnd + arc::kMatchCopySlack];
};

} // namespace unzip
