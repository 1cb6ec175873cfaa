#include "archivers/unarj/arj_archive.h"

#include "archivers/common/report.h"
#include "archivers/common/sfx_scan.h"
#include <cstring>

namespace arj {

namespace {

using arc::fail;
using arc::Outcome;

bool looksLikeHeader(const uint8_t* bytes) {
    return std::memcmp(bytes, kHeaderId, sizeof kHeaderId) == 0 &&
           (bytes[2] | bytes[3] << 8) <= kMaxBasicHeaderSize;
}

// A header id means to start an archive, whatever follows it.
bool claimsHeader(arc::ByteSource& src, uint64_t offset) {
    uint8_t id[sizeof kHeaderId];
    return src.readAt(offset, id, sizeof id) && std::memcmp(id, kHeaderId, sizeof id) == 0;
}

// Reads the main header where the archive starts. Past a damaged main header the search can
// land on a member header; taking that for the main header would silently drop the first member.
Outcome readMainHeader(arc::ByteSource& src, uint64_t offset, Header& main) {
    if (Outcome read = readHeader(src, offset, main); read != Outcome::Ok) return read;
    if (main.end || main.fileType != kCommentHeader)
        return fail(Outcome::BrokenHeader, arc::Reason::FirstHeaderNotMain,
                    {offset, main.end ? 0u : main.fileType});
    return Outcome::Ok;
}

} // namespace

// ARJ's own search: a header id, a basic header size of at most 2600, a matching CRC-32.
const arc::HeaderRule kArjLead{4, looksLikeHeader, claimsHeader, checkBasicHeaderAt, claimsHeader};

bool holdsArchive(arc::ByteSource& src) {
    return arc::findArchiveStart(src, kArjLead).outcome == Outcome::Ok;
}

Outcome walkArchive(arc::ByteSource& src, const std::function<Outcome(const Member&)>& onMember) {
    const arc::ArchiveStart start = arc::findArchiveStart(src, kArjLead);
    if (start.outcome != Outcome::Ok) return start.outcome;
    Header main;
    if (Outcome read = readMainHeader(src, start.offset, main); read != Outcome::Ok) return read;
    // Every header block is at least a dozen bytes long, so the walk ends within the file.
    for (uint64_t offset = main.next;;) {
        Member member;
        if (Outcome read = readHeader(src, offset, member.header); read != Outcome::Ok) return read;
        if (member.header.end) return Outcome::Ok;
        member.dataOffset = member.header.next;
        if (member.dataOffset + member.header.compressedSize > src.size()) {
            arc::beginMember(member.header.name, member.header.codePage());
            return fail(Outcome::ReadError, arc::Reason::MemberDataCut, {offset});
        }
        if (Outcome checked = onMember(member); checked != Outcome::Ok) return checked;
        offset = member.dataOffset + member.header.compressedSize;
    }
}

} // namespace arj
