#pragma once
// The one table from a ZIP compression method to its decoder. Adding a method is one entry in
// codecs.cpp and one decoder; a method without an entry is skipped and counted by the test.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/unzip/workspace.h"
#include <cstdint>

namespace unzip {

// What a decoder knows of its member, from the central directory.
struct MemberInfo {
    uint16_t method;
    uint16_t flags; // general purpose bit flags (implode reads bits 1 and 2, LZMA bit 1)
    uint64_t compressedSize;
    uint64_t size; // uncompressed size the directory declares
};

// Decodes the member's compressed bytes (exactly member.compressedSize of them in `in`) to `out`,
// with the buffers and decoder states of `work`. Returns Ok when the stream ended exactly where
// the compressed bytes end (at most the padding bits of the last byte unread), BrokenData for a
// broken stream, one that ends with bytes to spare or one that needs more bytes than there are,
// MemberCrc once more than member.size bytes come out, ReadError when `in` failed. The caller
// compares the size and CRC-32 of what reached `out` with the directory's.
using Decoder = arc::Outcome (*)(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                                 arc::Sink& out);

struct Codec {
    uint16_t method;
    Decoder decode;
};

// The codec of a method, or nullptr for a method that is skipped.
const Codec* findCodec(uint16_t method);

} // namespace unzip
