#include "archivers/unzip/legacy/bit_reader.h"

namespace unzip {

void BitReader::refillSlowly() {
    while (count_ <= 56) {
        if (pos_ == len_) {
            len_ = in_.read(buf_, sizeof buf_);
            pos_ = 0;
            if (len_ == 0) return;
        }
        bits_ |= uint64_t{buf_[pos_++]} << count_;
        count_ += 8;
    }
}

} // namespace unzip
