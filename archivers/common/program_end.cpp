#include "archivers/common/program_end.h"

#include "archivers/common/le.h"
#include <algorithm>
#include <cstring>

namespace arc {

namespace {

// A section table or header count beyond this is no program we know.
constexpr unsigned kMaxTableEntries = 4096;

// A Windows PE program: its end is that of the section whose raw data ends last (the headers
// count too). Data a signer appends after the archive is not counted.
std::optional<uint64_t> peEnd(ByteSource& src, uint64_t peAt) {
    uint8_t coff[24];
    if (!src.readAt(peAt, coff, sizeof coff)) return std::nullopt;
    const unsigned sections = le16(coff + 6);
    const uint64_t tableAt = peAt + sizeof coff + le16(coff + 20);
    if (sections == 0 || sections > kMaxTableEntries) return std::nullopt;
    uint8_t optional[64];
    if (!src.readAt(peAt + sizeof coff, optional, sizeof optional)) return std::nullopt;
    uint64_t end = std::max<uint64_t>(le32(optional + 60), tableAt + 40ull * sections);
    for (unsigned i = 0; i < sections; ++i) {
        uint8_t section[40];
        if (!src.readAt(tableAt + 40ull * i, section, sizeof section)) return std::nullopt;
        const uint32_t rawSize = le32(section + 16);
        if (rawSize != 0) end = std::max<uint64_t>(end, uint64_t{le32(section + 20)} + rawSize);
    }
    return end;
}

// An MS-DOS program: the image its header declares (pages of 512 bytes, the last one partly
// used). A Windows PE program behind the MS-DOS stub ends with its last section. Other new
// formats (NE, LE) are counted as their stub's image only where that covers their header.
std::optional<uint64_t> mzEnd(ByteSource& src) {
    uint8_t mz[64];
    if (!src.readAt(0, mz, sizeof mz)) return std::nullopt;
    const uint16_t lastPage = le16(mz + 2), pages = le16(mz + 4);
    if (pages == 0 || lastPage >= 512) return std::nullopt;
    const uint64_t image = 512ull * pages - (lastPage == 0 ? 0 : 512 - lastPage);
    // Programs with a new header mark it by a relocation table at 0x40 or later.
    if (le16(mz + 0x18) >= 0x40) {
        const uint32_t newAt = le32(mz + 0x3C);
        uint8_t sig[4];
        if (newAt >= 0x40 && src.readAt(newAt, sig, sizeof sig)) {
            if (std::memcmp(sig, "PE\0\0", 4) == 0) return peEnd(src, newAt);
            const bool otherNew = (sig[0] == 'N' && sig[1] == 'E') ||
                                  (sig[0] == 'L' && (sig[1] == 'E' || sig[1] == 'X'));
            if (otherNew && image <= newAt) return std::nullopt;
        }
    }
    return image;
}

// An ELF program: the last byte any program header, section or header table covers.
std::optional<uint64_t> elfEnd(ByteSource& src) {
    uint8_t h[64];
    if (!src.readAt(0, h, sizeof h) ||
        std::memcmp(h,
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        h[5] != 1)
        return std::nullopt; // little-endian only: the ones that carry archives here
    const bool wide = h[4] == 2;
    if (!wide && h[4] != 1) return std::nullopt;
    const uint64_t phoff = wide ? le64(h + 32) : le32(h + 28);
    const uint64_t shoff = wide ? le64(h + 40) : le32(h + 32);
    const unsigned phentsize = le16(h + (wide ? 54 : 42)), phnum = le16(h + (wide ? 56 : 44));
    const unsigned shentsize = le16(h + (wide ? 58 : 46)), shnum = le16(h + (wide ? 60 : 48));
    if (phnum > kMaxTableEntries || shnum > kMaxTableEntries) return std::nullopt;
    if ((phnum != 0 && phentsize < (wide ? 56u : 32u)) ||
        (shnum != 0 && shentsize < (wide ? 64u : 40u)))
        return std::nullopt;
    uint64_t end = wide ? 64 : 52;
    for (unsigned i = 0; i < phnum; ++i) {
        uint8_t p[56];
        const uint64_t at = phoff + uint64_t{phentsize} * i;
        if (!src.readAt(at, p, wide ? 56 : 32)) return std::nullopt;
        const uint64_t offset = wide ? le64(p + 8) : le32(p + 4);
        const uint64_t fileSize = wide ? le64(p + 32) : le32(p + 16);
        end = std::max(end, std::max(at + phentsize, offset + fileSize));
    }
    for (unsigned i = 0; i < shnum; ++i) {
        uint8_t s[64];
        const uint64_t at = shoff + uint64_t{shentsize} * i;
        if (!src.readAt(at, s, wide ? 64 : 40)) return std::nullopt;
        constexpr uint32_t kNoBits = 8; // occupies no space in the file
        const uint64_t offset = wide ? le64(s + 24) : le32(s + 16);
        const uint64_t size = wide ? le64(s + 32) : le32(s + 20);
        end = std::max(end, at + shentsize);
        if (le32(s + 4) != kNoBits) end = std::max(end, offset + size);
    }
    return end;
}

// An X68000 ".X" program: a 64-byte header, then text, data, relocation table, symbols and
// the three debugging tables, with their sizes in the header (big-endian).
std::optional<uint64_t> xEnd(ByteSource& src) {
    uint8_t h[64];
    if (!src.readAt(0, h, sizeof h)) return std::nullopt;
    uint64_t end = sizeof h;
    for (size_t at : {0x0C, 0x10, 0x18, 0x1C, 0x20, 0x24, 0x28})
        end += be32(h + at);
    return end;
}

// "HU" and a byte that is no method's dash: an LZH header can start with "HU" too.
bool isXProgram(ByteSource& src) {
    uint8_t lead[3];
    return src.readAt(0, lead, sizeof lead) && lead[0] == 'H' && lead[1] == 'U' && lead[2] != '-';
}

// PMarc's CP/M self-extractor: its program begins with a 24-byte stub that reads as a header of
// method "-pms-" and a level that is none (0x56), so that no LZH reader takes it for a member.
bool isPmarcProgram(ByteSource& src) {
    uint8_t stub[21];
    return src.readAt(0, stub, sizeof stub) && std::memcmp(stub + 2, "-pms-", 5) == 0 &&
           stub[20] > 3;
}

} // namespace

bool isProgram(ByteSource& src) {
    uint8_t mark[2];
    if (!src.readAt(0, mark, sizeof mark)) return false;
    return (mark[0] == 'M' && mark[1] == 'Z') || (mark[0] == 'Z' && mark[1] == 'M') ||
           (mark[0] == 0x7F && mark[1] == 'E') || isXProgram(src) || isPmarcProgram(src);
}

std::optional<uint64_t> programEnd(ByteSource& src) {
    uint8_t mark[2];
    if (!src.readAt(0, mark, sizeof mark)) return std::nullopt;
    std::optional<uint64_t> end;
    if ((mark[0] == 'M' && mark[1] == 'Z') || (mark[0] == 'Z' && mark[1] == 'M')) {
        end = mzEnd(src);
    } else if (mark[0] == 0x7F && mark[1] == 'E') {
        end = elfEnd(src);
    } else if (isXProgram(src)) {
        end = xEnd(src);
    }
    if (end && *end > src.size()) return std::nullopt;
    return end;
}

} // namespace arc
