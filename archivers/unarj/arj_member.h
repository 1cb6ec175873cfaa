#pragma once
// What the test does with one member: decode it and compare its length and CRC-32 with the
// header, pass it by as carrying no data, or skip it as one we cannot check.

#include "archivers/common/byte_source.h"
#include "archivers/common/crc32.h"
#include "archivers/common/outcome.h"
#include "archivers/lhcodec/lzss_huffman.h"
#include "archivers/unarj/arj_archive.h"
#include "archivers/unarj/method4.h"

namespace arj {

// The newest format version we know, the one ARJ 3.10 writes.
inline constexpr uint8_t kNewestVersion = 11;

enum class MemberKind {
    Data,    // decoded and checked
    NoData,  // comment header, directory, volume or chapter label
    Skipped, // garbled, an unknown method, file type or minimum version: counted, not checked
};

MemberKind classify(const Header& header);

// Tests the Data members of one archive; its decoders' windows and tables are made once and
// serve every member.
class MemberTester {
  public:
    // Decodes a Data member: Ok, MemberCrc when length or CRC-32 differ from the header, or the
    // decoder's failure; its bytes offered to the caller's tap on the way.
    arc::Outcome test(arc::ByteSource& src, const Member& member);

  private:
    arc::Outcome decodeChecked(arc::ByteSource& src, const Member& member,
                               const arc::Crc32Sink& sink, arc::Sink& out);
    arc::Outcome decode(uint8_t method, arc::InputStream& in, uint64_t outSize, arc::Sink& out);

    arc::LzssHuffmanDecoder lzss_;
    Method4Decoder method4_;
};

} // namespace arj
