#include "archivers/unarj/arj_member.h"

#include "archivers/common/crc32.h"
#include "archivers/lhcodec/lh_decode.h"
#include "archivers/unarj/method4.h"

namespace arj {

namespace {

using arc::Outcome;

using Decoder = Outcome (*)(arc::InputStream& in, uint64_t outSize, arc::Sink& out);

// Method 0: the bytes as they are; the length check below catches a size that disagrees.
Outcome decodeStored(arc::InputStream& in, uint64_t /*outSize*/, arc::Sink& out) {
    uint8_t chunk[16 * 1024];
    while (size_t n = in.read(chunk, sizeof chunk))
        out.put(chunk, n);
    return in.failed() ? Outcome::ReadError : Outcome::Ok;
}

// Methods 1 to 3 share one bit stream, that of LZH -lh6-/-lh7- with a smaller window.
Outcome decodeLz77Huffman(arc::InputStream& in, uint64_t outSize, arc::Sink& out) {
    return arc::lhDecode("-lh7-", in, outSize, out);
}

// Indexed by method number.
constexpr Decoder kDecoders[] = {decodeStored, decodeLz77Huffman, decodeLz77Huffman,
                                 decodeLz77Huffman, decodeMethod4};

Decoder decoderFor(uint8_t method) {
    return method < std::size(kDecoders) ? kDecoders[method] : nullptr;
}

} // namespace

MemberKind classify(const Header& header) {
    switch (header.fileType) {
    case kBinary:
    case kText:
        break;
    case kCommentHeader:
    case kDirectory:
    case kVolumeLabel:
    case kChapterLabel:
        return MemberKind::NoData;
    default:
        return MemberKind::Skipped;
    }
    if ((header.flags & kGarbled) != 0 || header.minVersion > kNewestVersion ||
        decoderFor(header.method) == nullptr)
        return MemberKind::Skipped;
    return MemberKind::Data;
}

Outcome testMember(arc::ByteSource& src, const Member& member) {
    const Header& h = member.header;
    arc::InputStream in(src, member.dataOffset, h.compressedSize);
    arc::Crc32Sink sink;
    if (Outcome decoded = decoderFor(h.method)(in, h.originalSize, sink); decoded != Outcome::Ok)
        return decoded;
    if (sink.length() != h.originalSize || sink.crc() != h.crc) return Outcome::MemberCrc;
    return Outcome::Ok;
}

} // namespace arj
