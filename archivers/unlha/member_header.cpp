#include "archivers/unlha/member_header.h"

#include "archivers/common/le.h"
#include "archivers/common/report.h"
#include "archivers/common/sfx_scan.h"
#include "archivers/unlha/crc16.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace unlha {

namespace {

using arc::le16;
using arc::le32;
using arc::le64;

using arc::fail;
using arc::Outcome;

// Field offsets shared by all levels; each level's own ones are in its reader.
constexpr size_t kMethodAt = 2;
constexpr size_t kPackedAt = 7;
constexpr size_t kOriginalAt = 11;
constexpr size_t kLevelAt = 20;

// Extended header types this walker uses.
constexpr uint8_t kExtHeaderCrc = 0x00;
constexpr uint8_t kExtFileName = 0x01;
constexpr uint8_t kExtDirName = 0x02;    // folders separated by 0xFF
constexpr uint8_t kExtLargeSizes = 0x42; // 64-bit packed and original sizes

constexpr size_t kOsIdAt = 23; // levels 2 and 3
// LHA for OS-9/68k gives a level 2 header's size two bytes short (see readLevel2).
constexpr uint8_t kOs9 = 'K';
constexpr size_t kOs9HeaderShortBy = 2;

// A level 3 header declares a 32-bit size; more than this is taken for damage, not read.
constexpr uint64_t kMaxLevel3Header = 1u << 20;
// A level 1 header's extended headers hold no more than a whole level 2 header can (its size is
// 16 bits); a longer chain is damage.
constexpr uint64_t kMaxLevel1Extensions = 1u << 16;
// A search's candidates start in its first MiB, their extended headers within what a level 1
// header and the bound above make of that: a chain that runs past here is too long for each of
// them, whichever it began from.
constexpr uint64_t kSearchedChainsEnd = arc::kSfxScanLimit + 257 + kMaxLevel1Extensions;

bool isMethod(const uint8_t* m) {
    if (m[0] != '-' || m[4] != '-') return false;
    return std::all_of(m + 1, m + 4, [](uint8_t c) { return c > 0x20 && c < 0x7F; });
}

// Folder separators of a stored path (0xFF, which no Shift-JIS character uses) as "/".
std::string pathName(const uint8_t* bytes, size_t len) {
    std::string name(reinterpret_cast<const char*>(bytes), len);
    for (char& c : name) {
        if (static_cast<uint8_t>(c) == 0xFF) c = '/';
    }
    return name;
}

void takeCommonFields(const uint8_t* h, MemberHeader& header) {
    std::memcpy(header.method, h + kMethodAt, 5);
    header.method[5] = '\0';
    header.packedSize = le32(h + kPackedAt);
    header.originalSize = le32(h + kOriginalAt);
}

// The bytes [offset, offset + len) of the source, if they are all there.
bool readAll(arc::ByteSource& src, uint64_t offset, uint64_t len, std::vector<uint8_t>& out) {
    if (offset > src.size() || len > src.size() - offset) return false;
    out.resize(static_cast<size_t>(len));
    return src.readAt(offset, out.data(), out.size());
}

// The extended headers of a level-1 header, from `pos` on, the first one `next` bytes long: each
// is a type, its data and the size of the next one; all of them lie inside the packed size, and
// each must fit there and in the file before it is read. `end` is where the last one ends.
Outcome walkExtensions(arc::ByteSource& src, uint64_t offset, uint64_t pos, uint16_t next,
                       uint64_t packedSize, uint64_t& end) {
    const uint64_t first = pos;
    while (next != 0) {
        if (next < 3)
            return fail(Outcome::BrokenHeader, arc::Reason::ExtensionTooSmall, {offset, pos, next});
        if (next > packedSize - (pos - first))
            return fail(Outcome::BrokenHeader, arc::Reason::ExtensionPastPackedSize, {offset, pos});
        if (next > kMaxLevel1Extensions - (pos - first))
            return fail(Outcome::BrokenHeader, arc::Reason::ExtensionsOverBound,
                        {offset, kMaxLevel1Extensions});
        if (next > src.size() - pos)
            return fail(Outcome::BrokenHeader, arc::Reason::ExtensionPastFileEnd, {offset, pos});
        uint8_t nextSize[2];
        if (!src.readAt(pos + next - 2, nextSize, 2))
            return fail(Outcome::BrokenHeader, arc::Reason::ExtensionUnreadable, {offset});
        pos += next;
        next = le16(nextSize);
    }
    end = pos;
    return Outcome::Ok;
}

// The same walk for a search's candidate: it stops where it joins a chain walked before, and
// tells only that the chain does not end in the file, not where or why. The packed size and the
// bound on its length are compared with the chain's end. A chain is walked no further than
// kSearchedChainsEnd, so what is remembered of it holds for every candidate that joins it.
Outcome walkRemembered(arc::ByteSource& src, uint64_t offset, uint64_t pos, uint16_t next,
                       uint64_t packedSize, arc::ChainEnds& chains, uint64_t& end) {
    const uint64_t first = pos;
    if (first + kMaxLevel1Extensions > kSearchedChainsEnd)
        return walkExtensions(src, offset, pos, next, packedSize, end);
    arc::ChainEnds::End found{pos, true};
    for (;;) {
        if (next == 0) break;
        if (next < 3 || next > std::min(src.size(), kSearchedChainsEnd) - pos) {
            found = {pos, false};
            break;
        }
        if (const auto known = chains.find(pos + next)) {
            found = *known;
            break;
        }
        uint8_t nextSize[2];
        if (!src.readAt(pos + next - 2, nextSize, 2)) {
            found = {pos, false};
            break;
        }
        pos += next;
        chains.pass(pos);
        found.at = pos;
        next = le16(nextSize);
    }
    chains.finish(found);
    if (!found.sound)
        return fail(Outcome::BrokenHeader, arc::Reason::ExtensionsNoEnd, {offset, first});
    if (found.at - first > std::min(packedSize, kMaxLevel1Extensions))
        return fail(Outcome::BrokenHeader, arc::Reason::ExtensionsPastPackedSize,
                    {offset, kMaxLevel1Extensions});
    end = found.at;
    return Outcome::Ok;
}

// Levels 0 and 1. 0: size, checksum, method, packed, original, time, attribute, level, name
// length, name, CRC (an optional extension area follows, counted in the size). 1: the same plus
// OS id and the size of the first extended header; the extended headers follow the base header
// and are counted in the packed size.
Outcome readLevel01(arc::ByteSource& src, uint64_t offset, MemberHeader& header,
                    arc::ChainEnds* chains) {
    uint8_t size;
    if (!src.readAt(offset, &size, 1))
        return fail(Outcome::BrokenHeader, arc::Reason::HeaderCut, {offset});
    const size_t total = size + 2u;
    std::vector<uint8_t> h;
    if (total < 24)
        return fail(Outcome::BrokenHeader, arc::Reason::HeaderSizeTooSmall, {offset, size});
    if (!readAll(src, offset, total, h))
        return fail(Outcome::BrokenHeader, arc::Reason::HeaderCut, {offset});
    // The checksum comes first: it covers every byte after itself, so damage anywhere in them,
    // the name length included, is reported as the checksum error it is.
    uint8_t sum = 0;
    for (size_t i = 2; i < total; ++i)
        sum = static_cast<uint8_t>(sum + h[i]);
    if (sum != h[1])
        return fail(Outcome::HeaderChecksum, arc::Reason::HeaderChecksumMismatch,
                    {offset, arc::hex(sum, 2), arc::hex(h[1], 2)});

    const size_t nameLen = h[21];
    const size_t crcAt = 22 + nameLen;
    const bool level1 = h[kLevelAt] == 1;
    if (total < crcAt + 2 + (level1 ? 3u : 0u))
        return fail(Outcome::BrokenHeader, arc::Reason::NameLengthPastHeader,
                    {offset, nameLen, total});

    takeCommonFields(h.data(), header);
    header.name = pathName(h.data() + 22, nameLen);
    if (level1) header.osId = static_cast<char>(h[crcAt + 2]);
    header.crc = le16(h.data() + crcAt);
    uint64_t pos = offset + total;
    if (level1) {
        const uint16_t next = le16(h.data() + total - 2);
        uint64_t end = pos;
        const Outcome walked =
            chains ? walkRemembered(src, offset, pos, next, header.packedSize, *chains, end)
                   : walkExtensions(src, offset, pos, next, header.packedSize, end);
        if (walked != Outcome::Ok) return walked;
        header.packedSize -= end - pos;
        pos = end;
    }
    header.dataOffset = pos;
    return Outcome::Ok;
}

// Levels 2 and 3 carry everything beyond the fixed fields in extended headers inside the
// header's own size: type, data, size of the next one (2 bytes at level 2, 4 at level 3). The
// header CRC (type 0x00) covers the whole header with its own two bytes taken as zero.
Outcome readExtendedHeaders(uint64_t offset, std::vector<uint8_t>& h, size_t first, uint64_t next,
                            size_t sizeLen, MemberHeader& header) {
    size_t pos = first;
    size_t crcAt = 0;
    std::string dir, name;
    while (next != 0) {
        if (next < 1 + sizeLen)
            return fail(Outcome::BrokenHeader, arc::Reason::ExtensionInHeaderTooSmall,
                        {offset, pos, next});
        if (next > h.size() - pos)
            return fail(Outcome::BrokenHeader, arc::Reason::ExtensionPastHeader,
                        {offset, pos, next, h.size()});
        const size_t len = static_cast<size_t>(next);
        const uint8_t* ext = h.data() + pos;
        const size_t dataLen = len - 1 - sizeLen;
        if (ext[0] == kExtHeaderCrc) {
            if (dataLen < 2)
                return fail(Outcome::BrokenHeader, arc::Reason::HeaderCrcExtensionTooSmall,
                            {offset});
            crcAt = pos + 1;
        } else if (ext[0] == kExtFileName) {
            name = pathName(ext + 1, dataLen);
        } else if (ext[0] == kExtDirName) {
            dir = pathName(ext + 1, dataLen);
            if (!dir.empty() && dir.back() != '/') dir += '/';
        } else if (ext[0] == kExtLargeSizes && dataLen >= 16) {
            header.packedSize = le64(ext + 1);
            header.originalSize = le64(ext + 9);
        }
        next = sizeLen == 2 ? le16(ext + len - 2) : le32(ext + len - 4);
        pos += len;
    }
    header.name = dir + name;
    if (crcAt != 0) {
        const uint16_t stored = le16(h.data() + crcAt);
        h[crcAt] = h[crcAt + 1] = 0;
        const uint16_t crc = crc16(0, h.data(), h.size());
        if (crc != stored)
            return fail(Outcome::HeaderChecksum, arc::Reason::HeaderCrc16Mismatch,
                        {offset, arc::hex(crc, 4), arc::hex(stored, 4)});
    }
    return Outcome::Ok;
}

// Level 2: total header size (2 bytes), method, packed, original, time, reserved, level,
// CRC, OS id, size of the first extended header. LHA for OS-9/68k (OS id 'K') stores a size two
// less than its headers take: their extended headers end two bytes after it, where the data
// starts.
Outcome readLevel2(arc::ByteSource& src, uint64_t offset, MemberHeader& header) {
    uint8_t fixed[26];
    if (!src.readAt(offset, fixed, sizeof fixed))
        return fail(Outcome::BrokenHeader, arc::Reason::Level2HeaderCut, {offset});
    size_t total = le16(fixed);
    if (fixed[kOsIdAt] == kOs9) total += kOs9HeaderShortBy;
    std::vector<uint8_t> h;
    if (total < sizeof fixed)
        return fail(Outcome::BrokenHeader, arc::Reason::Level2HeaderSizeTooSmall, {offset, total});
    if (!readAll(src, offset, total, h))
        return fail(Outcome::BrokenHeader, arc::Reason::Level2HeaderCutSized, {offset, total});
    takeCommonFields(h.data(), header);
    header.crc = le16(h.data() + 21);
    header.osId = static_cast<char>(h[kOsIdAt]);
    Outcome extended = readExtendedHeaders(offset, h, 26, le16(h.data() + 24), 2, header);
    if (extended != Outcome::Ok) return extended;
    header.dataOffset = offset + total;
    return Outcome::Ok;
}

// Level 3: the size-field width (always 4), method, packed, original, time, reserved, level,
// CRC, OS id, total header size (4 bytes), size of the first extended header (4 bytes).
Outcome readLevel3(arc::ByteSource& src, uint64_t offset, MemberHeader& header) {
    uint8_t fixed[32];
    if (!src.readAt(offset, fixed, sizeof fixed))
        return fail(Outcome::BrokenHeader, arc::Reason::Level3HeaderCut, {offset});
    if (le16(fixed) != 4)
        return fail(Outcome::BrokenHeader, arc::Reason::Level3SizeWidth, {offset, le16(fixed)});
    const uint64_t total = le32(fixed + 24);
    std::vector<uint8_t> h;
    if (total < sizeof fixed || total > kMaxLevel3Header)
        return fail(Outcome::BrokenHeader, arc::Reason::Level3HeaderSizeUnbelievable,
                    {offset, total});
    if (!readAll(src, offset, total, h))
        return fail(Outcome::BrokenHeader, arc::Reason::Level3HeaderCutSized, {offset, total});
    takeCommonFields(h.data(), header);
    header.crc = le16(h.data() + 21);
    header.osId = static_cast<char>(h[kOsIdAt]);
    Outcome extended = readExtendedHeaders(offset, h, sizeof fixed, le32(h.data() + 28), 4, header);
    if (extended != Outcome::Ok) return extended;
    header.dataOffset = offset + total;
    return Outcome::Ok;
}

} // namespace

arc::CodePage MemberHeader::codePage() const {
    return osId == 'U' ? arc::CodePage::UnixOrDos : arc::CodePage::ShiftJis;
}

bool MemberHeader::isDirectory() const {
    return std::memcmp(method, "-lhd-", 5) == 0;
}

bool looksLikeHeader(const uint8_t* lead) {
    return isMethod(lead + kMethodAt) && lead[kLevelAt] <= 3;
}

bool claimsHeader(const uint8_t* bytes, size_t len) {
    if (len < kMethodAt + 5) return false;
    const bool dash1 = bytes[kMethodAt] == '-';
    const bool dash2 = bytes[kMethodAt + 4] == '-';
    if (dash1 && dash2) return true;
    return (dash1 || dash2) && len > kLevelAt && bytes[kLevelAt] <= 3;
}

namespace {

// Everything of the header at `offset` but its method.
Outcome readFields(arc::ByteSource& src, uint64_t offset, const uint8_t* lead, MemberHeader& header,
                   arc::ChainEnds* chains = nullptr) {
    switch (lead[kLevelAt]) {
    case 0:
    case 1:
        return readLevel01(src, offset, header, chains);
    case 2:
        return readLevel2(src, offset, header);
    case 3:
        return readLevel3(src, offset, header);
    default:
        return fail(Outcome::BrokenHeader, arc::Reason::HeaderLevelUnknown,
                    {offset, lead[kLevelAt]});
    }
}

bool readLead(arc::ByteSource& src, uint64_t offset, uint8_t (&lead)[kHeaderLead]) {
    return offset <= src.size() && src.size() - offset >= kHeaderLead &&
           src.readAt(offset, lead, kHeaderLead);
}

} // namespace

Outcome readHeader(arc::ByteSource& src, uint64_t offset, MemberHeader& header,
                   arc::ChainEnds* chains) {
    uint8_t lead[kHeaderLead];
    if (!readLead(src, offset, lead))
        return fail(Outcome::BrokenHeader, arc::Reason::HeaderCut, {offset});
    header.offset = offset;
    const Outcome read = readFields(src, offset, lead, header, chains);
    // The method is judged after the checksum or CRC, so damage to it reads as the checksum
    // error it also is. Only a well-formed id ("-xxx-") names a method; anything else is damage.
    if (read == Outcome::Ok && !isMethod(lead + kMethodAt))
        return fail(Outcome::BrokenHeader, arc::Reason::MethodIdInvalid,
                    {offset, std::string_view(header.method, 5)});
    return read;
}

namespace {

// Where the member after the header at `offset` starts by the header's size fields alone (its
// checksum and method not looked at), or nothing where its level is none.
std::optional<uint64_t> nextBySizes(arc::ByteSource& src, uint64_t offset) {
    uint8_t h[28];
    if (!src.readAt(offset, h, sizeof h)) return std::nullopt;
    const uint64_t packed = le32(h + kPackedAt);
    switch (h[kLevelAt]) {
    case 0:
    case 1: // the packed size of level 1 counts its extended headers too
        return offset + h[0] + 2u + packed;
    case 2:
        return offset + le16(h) + (h[kOsIdAt] == kOs9 ? kOs9HeaderShortBy : 0) + packed;
    case 3:
        return offset + le32(h + 24) + packed;
    default:
        return std::nullopt;
    }
}

// The header's sizes lead to a sound header, or to an end mark that ends the file: what is at
// `offset` is a header, whatever its checksum or method says.
bool leadsToHeader(arc::ByteSource& src, uint64_t offset) {
    const std::optional<uint64_t> next = nextBySizes(src, offset);
    if (!next || *next <= offset || *next >= src.size()) return false;
    uint8_t first;
    if (*next + 1 == src.size()) return src.readAt(*next, &first, 1) && first == 0;
    MemberHeader header;
    return readHeader(src, *next, header) == Outcome::Ok;
}

} // namespace

bool claimsHeaderAt(arc::ByteSource& src, uint64_t offset) {
    uint8_t lead[kHeaderLead];
    const size_t len = static_cast<size_t>(
        std::min<uint64_t>(kHeaderLead, src.size() - std::min(offset, src.size())));
    if (len == 0 || !src.readAt(offset, lead, len)) return false;
    if (claimsHeader(lead, len)) return true;
    if (len < kHeaderLead) return false;
    // A header whose checksum or CRC matches means to be one, whatever its method says; so does
    // one whose sizes lead to the next member's header, whatever its checksum says.
    arc::ReasonKeeper keeper;
    MemberHeader header;
    return readFields(src, offset, lead, header) == Outcome::Ok || leadsToHeader(src, offset);
}

} // namespace unlha
