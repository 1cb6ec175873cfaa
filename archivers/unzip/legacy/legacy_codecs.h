#pragma once
// Decoders of the ZIP methods PKZIP 1.x wrote (1 shrink, 2 to 5 reduce, 6 implode) and of method 9
// (deflate64). Each reads one member's compressed data and stops at the member's uncompressed size;
// the caller checks the CRC-32.
//
// Every decoder answers:
//   Ok          exactly outSize bytes were produced and the input was used up (at most the last
//               byte's padding bits left over);
//   BrokenData  a tree, code or distance the method does not allow, compressed data that ends
//               before outSize bytes came out (as UNZIP.DLL's other decoders report a cut stream),
//               or whole bytes of input left once the stream ended;
//   ReadError   the input could not be read;
//   MemberCrc   deflate64 only: the last block ended before outSize bytes, or the stream goes on
//               beyond them (a size mismatch);
//   OutOfMemory the decoder's fixed working area could not be had.
// Working areas have fixed sizes; nothing is sized by a number from the archive. Reduce and
// implode copy zero bytes for a distance reaching before the first byte, as PKZIP's zero-filled
// window does; deflate64 refuses such a distance.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include <cstdint>

namespace unzip {

arc::Outcome decodeShrink(arc::InputStream& in, uint64_t outSize, arc::Sink& out);
// factor 1 to 4 is the method number minus 1.
arc::Outcome decodeReduce(arc::InputStream& in, uint64_t outSize, arc::Sink& out, int factor);
// General-purpose flag bit 1 chooses the 8 KiB window, bit 2 the third (literal) tree.
arc::Outcome decodeImplode(arc::InputStream& in, uint64_t outSize, arc::Sink& out,
                           uint16_t gpFlags);
arc::Outcome decodeDeflate64(arc::InputStream& in, uint64_t outSize, arc::Sink& out);

} // namespace unzip
