#pragma once
// ARJ method 4 ("fastest"): LZ77 with unary-prefixed length and distance codes, read most
// significant bit first. Our own decoder, written from the format's description.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include <cstdint>

namespace arj {

// Decodes exactly outSize bytes from `in` into `out`. BrokenData when the stream ends before
// that, a match or literal runs past outSize, or a distance reaches before the first byte;
// ReadError when the archive cannot be read.
arc::Outcome decodeMethod4(arc::InputStream& in, uint64_t outSize, arc::Sink& out);

} // namespace arj
