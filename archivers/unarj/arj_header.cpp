#include "archivers/unarj/arj_header.h"

#include "archivers/common/crc32.h"
#include "archivers/common/le.h"
#include "archivers/common/report.h"
#include <algorithm>
#include <cstring>

namespace arj {

namespace {

using arc::le16;
using arc::le32;

using arc::fail;
using arc::Outcome;

// A basic header with its CRC-32 behind it, read whole.
struct BasicHeader {
    uint16_t size = 0;
    uint8_t bytes[kMaxBasicHeaderSize + 4];
};

// Reads id, size and (unless it is the end marker) the basic header with its CRC at `offset`.
Outcome readBasicHeader(arc::ByteSource& src, uint64_t offset, BasicHeader& basic) {
    uint8_t lead[4];
    if (!src.readAt(offset, lead, sizeof lead))
        return fail(Outcome::ReadError, arc::Reason::HeaderLeadCut, {offset});
    if (std::memcmp(lead, kHeaderId, sizeof kHeaderId) != 0)
        return fail(Outcome::BrokenHeader, arc::Reason::HeaderIdMissing, {offset});
    basic.size = le16(lead + 2);
    if (basic.size > kMaxBasicHeaderSize)
        return fail(Outcome::BrokenHeader, arc::Reason::BasicHeaderTooLarge,
                    {offset, basic.size, kMaxBasicHeaderSize});
    if (basic.size > 0 && !src.readAt(offset + sizeof lead, basic.bytes, basic.size + 4u))
        return fail(Outcome::ReadError, arc::Reason::BasicHeaderCut, {offset});
    return Outcome::Ok;
}

// The name and the comment that follow the fixed part are both NUL-terminated inside the header.
bool stringsFit(const uint8_t* bytes, uint16_t first, uint16_t size) {
    const uint8_t* end = bytes + size;
    const uint8_t* name = std::find(bytes + first, end, 0);
    if (name == end) return false;
    return std::find(name + 1, end, 0) != end;
}

// Checks the chain of extended headers from `offset`; `next` receives the offset past it.
Outcome readExtendedHeaders(arc::ByteSource& src, uint64_t offset, uint64_t& next) {
    for (;;) {
        uint8_t sizeBytes[2];
        if (!src.readAt(offset, sizeBytes, sizeof sizeBytes))
            return fail(Outcome::ReadError, arc::Reason::ExtensionSizeCut, {offset});
        offset += sizeof sizeBytes;
        const uint16_t size = le16(sizeBytes);
        if (size == 0) break;
        if (offset + size + 4 > src.size())
            return fail(Outcome::BrokenHeader, arc::Reason::ExtensionSizePastFileEnd,
                        {offset - 2, size});
        uint32_t crc = 0;
        uint8_t chunk[4096];
        for (uint32_t done = 0; done < size;) {
            const uint32_t n = std::min<uint32_t>(sizeof chunk, size - done);
            if (!src.readAt(offset + done, chunk, n))
                return fail(Outcome::ReadError, arc::Reason::ExtensionReadFailed, {offset});
            crc = arc::crc32Update(crc, chunk, n);
            done += n;
        }
        uint8_t stored[4];
        if (!src.readAt(offset + size, stored, sizeof stored))
            return fail(Outcome::ReadError, arc::Reason::ExtensionCrcCut, {offset - 2});
        if (crc != le32(stored))
            return fail(Outcome::HeaderChecksum, arc::Reason::ExtensionCrc32Mismatch,
                        {offset - 2, arc::hex(crc, 8), arc::hex(le32(stored), 8)});
        offset += size + 4u;
    }
    next = offset;
    return Outcome::Ok;
}

Outcome checkCrc(const BasicHeader& basic, uint64_t offset) {
    const uint32_t crc = arc::crc32Update(0, basic.bytes, basic.size);
    const uint32_t stored = le32(basic.bytes + basic.size);
    if (crc == stored) return Outcome::Ok;
    return fail(Outcome::HeaderChecksum, arc::Reason::HeaderCrc32Mismatch,
                {offset, arc::hex(crc, 8), arc::hex(stored, 8)});
}

} // namespace

Outcome readHeader(arc::ByteSource& src, uint64_t offset, Header& header) {
    header = Header{};
    BasicHeader basic;
    if (Outcome read = readBasicHeader(src, offset, basic); read != Outcome::Ok) return read;
    if (basic.size == 0) {
        header.end = true;
        header.next = offset + 4;
        return Outcome::Ok;
    }
    if (Outcome crc = checkCrc(basic, offset); crc != Outcome::Ok) return crc;

    const uint8_t* b = basic.bytes;
    const uint8_t first = b[0];
    if (first < kMinFirstHeaderSize || first > basic.size)
        return fail(Outcome::BrokenHeader, arc::Reason::FirstHeaderSizeWrong,
                    {offset, first, kMinFirstHeaderSize, basic.size});
    if (!stringsFit(b, first, basic.size))
        return fail(Outcome::BrokenHeader, arc::Reason::NameCommentPastHeader, {offset});
    header.name = reinterpret_cast<const char*>(b + first);
    header.version = b[1];
    header.hostOs = b[3];
    header.minVersion = b[2];
    header.flags = b[4];
    header.method = b[5];
    header.fileType = b[6];
    header.compressedSize = le32(b + 12);
    header.originalSize = le32(b + 16);
    header.crc = le32(b + 20);
    return readExtendedHeaders(src, offset + 4 + basic.size + 4, header.next);
}

Outcome checkBasicHeaderAt(arc::ByteSource& src, uint64_t offset) {
    BasicHeader basic;
    if (Outcome read = readBasicHeader(src, offset, basic); read != Outcome::Ok) return read;
    if (basic.size == 0)
        return fail(Outcome::BrokenHeader, arc::Reason::EndMarkerNotMainHeader, {offset});
    return checkCrc(basic, offset);
}

} // namespace arj
