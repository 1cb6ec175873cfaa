#include "archivers/unlha/lzh_archive.h"

#include "archivers/common/sfx_scan.h"
#include "archivers/lhcodec/lh_decode.h"
#include "archivers/unlha/crc16.h"
#include "archivers/unlha/member_header.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace unlha {

namespace {

using arc::Outcome;

// A member header checked in full whose data also lies inside the file.
bool isMemberAt(arc::ByteSource& src, uint64_t offset) {
    MemberHeader header;
    return readHeader(src, offset, header) == Outcome::Ok &&
           header.packedSize <= src.size() - header.dataOffset;
}

std::optional<uint64_t> findSelfExtracting(arc::ByteSource& src) {
    return arc::findArchive(src, kHeaderLead, looksLikeHeader,
                            [&src](uint64_t offset) { return isMemberAt(src, offset); });
}

// An MS-DOS program's mark ("MZ", or "ZM" which DOS also loads). The fields of its header may
// hold a dash and a small number where a member header has its method and level.
bool isDosProgram(const uint8_t* lead, size_t len) {
    return len >= 2 && ((lead[0] == 'M' && lead[1] == 'Z') || (lead[0] == 'Z' && lead[1] == 'M'));
}

// The up to kHeaderLead bytes at `offset`; returns how many there are (0 on a read error).
size_t readLead(arc::ByteSource& src, uint64_t offset, uint8_t (&lead)[kHeaderLead]) {
    const size_t len = static_cast<size_t>(std::min<uint64_t>(kHeaderLead, src.size() - offset));
    return src.readAt(offset, lead, len) ? len : 0;
}

// Where the first member's header is. A file that starts like a header is an archive from
// byte 0, so a damaged first header is reported as such and never searched past; anything else,
// and any DOS program, may be a self-extractor whose archive follows its stub.
std::optional<uint64_t> archiveStart(arc::ByteSource& src) {
    uint8_t lead[kHeaderLead];
    const size_t len = readLead(src, 0, lead);
    if (!isDosProgram(lead, len) && claimsHeader(lead, len)) return 0;
    return findSelfExtracting(src);
}

// Visits the members from `start` to the end of the archive: a 0 byte where a header would
// start, or the end of the file. Every header is checked, and its data's end must lie in the file.
Outcome walk(arc::ByteSource& src, uint64_t start,
             const std::function<Outcome(const MemberHeader&)>& visit) {
    uint64_t pos = start;
    while (pos < src.size()) {
        uint8_t lead[kHeaderLead];
        const size_t len = readLead(src, pos, lead);
        if (len == 0) return Outcome::ReadError;
        // A 0 byte followed by a method and level is a header that lost its size byte, not the
        // end: taking it for the end would pass the members it hides unchecked.
        if (lead[0] == 0) return claimsHeader(lead, len) ? Outcome::BrokenHeader : Outcome::Ok;
        MemberHeader header;
        Outcome read = readHeader(src, pos, header);
        if (read != Outcome::Ok) return read;
        if (header.packedSize > src.size() - header.dataOffset) return Outcome::ReadError;
        Outcome visited = visit(header);
        if (visited != Outcome::Ok) return visited;
        pos = header.dataOffset + header.packedSize;
    }
    return Outcome::Ok;
}

// Decodes one member with the archive's decoder and compares length and CRC-16 with its header.
Outcome testMember(arc::ByteSource& src, const MemberHeader& header, arc::LhDecoder& decoder) {
    arc::InputStream in(src, header.dataOffset, header.packedSize);
    Crc16Sink sink;
    Outcome decoded = decoder.decode(header.method, in, header.originalSize, sink);
    if (decoded != Outcome::Ok) return decoded;
    return sink.length() == header.originalSize && sink.crc() == header.crc ? Outcome::Ok
                                                                            : Outcome::MemberCrc;
}

bool recognise(arc::ByteSource& src) {
    return findSelfExtracting(src).has_value();
}

Outcome checkStructure(arc::ByteSource& src) {
    std::optional<uint64_t> start = archiveStart(src);
    if (!start) return Outcome::NotArchive;
    return walk(src, *start, [](const MemberHeader&) { return Outcome::Ok; });
}

arc::TestResult test(arc::ByteSource& src, const arc::Command&) {
    arc::TestResult result;
    std::optional<uint64_t> start = archiveStart(src);
    if (!start) {
        result.outcome = Outcome::NotArchive;
        return result;
    }
    // One decoder for every member: its window and tables are made once per archive.
    arc::LhDecoder decoder;
    result.outcome = walk(src, *start, [&](const MemberHeader& header) {
        if (header.isDirectory()) return Outcome::Ok;
        // -lh2-, -lh3- and names no decoder knows are passed over and counted, not failed.
        if (!arc::LhDecoder::canDecode(header.method)) {
            ++result.skipped;
            return Outcome::Ok;
        }
        return testMember(src, header, decoder);
    });
    return result;
}

} // namespace

const arc::FormatDescriptor kLzhFormat{100, recognise, checkStructure, test};

} // namespace unlha
