#pragma once
// The decoded bytes of one member: the last 64 KiB kept for back references (the largest window
// of any method here), passed to the sink each time the buffer fills. It never produces more than
// the member's uncompressed size. The window starts as zeros, which is what a reference reaching
// before the first byte copies.

#include "archivers/common/byte_source.h"
#include <cstdint>

namespace unzip {

class OutputWindow {
  public:
    static constexpr uint32_t kSize = 1u << 16;

    OutputWindow(arc::Sink& sink, uint64_t outSize) : sink_(sink), outSize_(outSize) {}
    ~OutputWindow() { flush(); }
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;

    bool full() const { return produced_ == outSize_; }
    uint64_t produced() const { return produced_; }
    uint64_t remaining() const { return outSize_ - produced_; }

    void put(uint8_t byte) {
        if (full()) return;
        buf_[pos_++] = byte;
        ++produced_;
        if (pos_ == kSize) flush();
    }
    // Copies length bytes from distance (1 to kSize) back; the copy may overlap what it writes.
    void copy(uint32_t distance, uint32_t length) {
        if (length > outSize_ - produced_) length = static_cast<uint32_t>(outSize_ - produced_);
        while (length-- > 0)
            put(buf_[(pos_ - distance) & (kSize - 1)]);
    }

  private:
    void flush() {
        if (pos_ > 0) sink_.put(buf_, pos_);
        pos_ = 0;
    }

    arc::Sink& sink_;
    uint64_t outSize_;
    uint64_t produced_ = 0;
    uint32_t pos_ = 0;
    uint8_t buf_[kSize] = {};
};

} // namespace unzip
