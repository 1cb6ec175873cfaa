#pragma once
// A bzip2 stream decoded a block per thread. The stream is cut where a block (or the stream's end)
// starts, at the 48-bit magic numbers that can lie at any bit; each piece goes to libbz2 as a
// stream of its own (a header in front, an end behind whose combined CRC is the block's), so
// libbz2 checks each block's CRC. A magic number inside a block's compressed data is a cut that
// decoding rules out: the piece before it fails, and the pieces around it are decoded again as
// one. The blocks' output goes out in stream order and their CRCs are combined and compared with
// the stream's.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/unzip/codecs.h"
#include <optional>

namespace unzip {

// Decodes the member's bzip2 stream (all of `in`) on `threads` threads with the outcome of the
// serial decoder (codecs.h): a failure is found in the first block, in stream order, where libbz2
// decoding the stream from its start would find it. Its memory is bounded by the threads: a few
// blocks of compressed data, decoder state and output each. Nullopt, with nothing of `in` read,
// when no thread can be started.
std::optional<arc::Outcome> decodeBzip2Blocks(arc::InputStream& in, const MemberInfo& member,
                                              unsigned threads, arc::Sink& out);

} // namespace unzip
