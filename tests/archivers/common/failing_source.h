#pragma once
// A source whose reads all fail, as a file on a disk that gives errors: a decoder's input
// failing is a read error, not broken data.

#include "archivers/common/byte_source.h"

#include <memory>

namespace arc::test {

class FailingSource final : public ByteSource {
  public:
    uint64_t size() const override { return 1000; }
    int64_t readSome(uint64_t, void*, size_t) override { return -1; }
    std::unique_ptr<ByteSource> clone() const override { return std::make_unique<FailingSource>(); }
};

} // namespace arc::test
