#pragma once
// A sink that keeps every decoded byte, for the decoder tests.
#include "archivers/common/byte_source.h"

#include <cstdint>
#include <vector>

namespace lhtest {

class CollectSink : public arc::Sink {
  public:
    void put(const uint8_t* data, size_t len) override {
        bytes.insert(bytes.end(), data, data + len);
    }
    std::vector<uint8_t> bytes;
};

} // namespace lhtest
