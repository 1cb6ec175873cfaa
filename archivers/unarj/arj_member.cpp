#include "archivers/unarj/arj_member.h"

#include "archivers/common/crc32.h"
#include "archivers/common/report.h"
#include "archivers/common/tapped_sink.h"

namespace arj {

namespace {

using arc::Outcome;

// Method 0: the bytes as they are; the length check below catches a size that disagrees.
Outcome decodeStored(arc::InputStream& in, arc::Sink& out) {
    uint8_t chunk[16 * 1024];
    while (size_t n = in.read(chunk, sizeof chunk))
        out.put(chunk, n);
    return in.failed() ? Outcome::ReadError : Outcome::Ok;
}

constexpr uint8_t kNewestMethod = 4;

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
        header.method > kNewestMethod)
        return MemberKind::Skipped;
    return MemberKind::Data;
}

Outcome MemberTester::decode(uint8_t method, arc::InputStream& in, uint64_t outSize,
                             arc::Sink& out) {
    switch (method) {
    case 0:
        return decodeStored(in, out);
    case 1:
    case 2:
    case 3:
        // One bit stream, that of LZH -lh6-/-lh7- with a smaller window.
        return lzss_.decode(arc::kArjLz, in, outSize, out);
    default:
        return method4_.decode(in, outSize, out);
    }
}

Outcome MemberTester::test(arc::ByteSource& src, const Member& member) {
    arc::Crc32Sink sink;
    arc::TappedSink tapped(sink, member.header.originalSize);
    if (!tapped.decode()) return Outcome::Ok;
    return tapped.finish(decodeChecked(src, member, sink, tapped));
}

Outcome MemberTester::decodeChecked(arc::ByteSource& src, const Member& member,
                                    const arc::Crc32Sink& sink, arc::Sink& out) {
    const Header& h = member.header;
    arc::InputStream in(src, member.dataOffset, h.compressedSize);
    if (Outcome decoded = decode(h.method, in, h.originalSize, out); decoded != Outcome::Ok)
        return arc::failUnlessRecorded(decoded, arc::Reason::MethodDataDoesNotDecode,
                                       {h.method, h.compressedSize, member.dataOffset});
    if (sink.length() != h.originalSize)
        return arc::fail(Outcome::MemberCrc, arc::Reason::LengthMismatch,
                         {sink.length(), h.originalSize});
    if (sink.crc() != h.crc)
        return arc::fail(Outcome::MemberCrc, arc::Reason::Crc32Mismatch,
                         {arc::hex(sink.crc(), 8), arc::hex(h.crc, 8)});
    return Outcome::Ok;
}

} // namespace arj
