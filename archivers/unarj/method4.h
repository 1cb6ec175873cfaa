#pragma once
// ARJ method 4 ("fastest"): LZ77 with unary-prefixed length and distance codes, read most
// significant bit first. Our own decoder, written from the format's description.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include <cstdint>
#include <memory>

namespace arj {

// Made once per archive: its window serves every member.
class Method4Decoder {
  public:
    Method4Decoder();
    // Decodes exactly outSize bytes from all of `in`'s range into `out`. BrokenData when the
    // stream ends before that or leaves whole bytes of the range unread, a match or literal runs
    // past outSize, or a distance reaches before the first byte; ReadError when the archive
    // cannot be read.
    arc::Outcome decode(arc::InputStream& in, uint64_t outSize, arc::Sink& out);

  private:
    std::unique_ptr<uint8_t[]> window_;
};

} // namespace arj
