#include "archivers/unlha/lzh_archive.h"

#include "archivers/common/report.h"
#include "archivers/common/sfx_scan.h"
#include "archivers/common/tapped_sink.h"
#include "archivers/lhcodec/lh_decode.h"
#include "archivers/unlha/crc16.h"
#include "archivers/unlha/member_header.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace unlha {

namespace {

using arc::fail;
using arc::Outcome;

// The up to kHeaderLead bytes at `offset`; returns how many there are (0 on a read error).
size_t readLead(arc::ByteSource& src, uint64_t offset, uint8_t (&lead)[kHeaderLead]) {
    const size_t len = static_cast<size_t>(std::min<uint64_t>(kHeaderLead, src.size() - offset));
    return src.readAt(offset, lead, len) ? len : 0;
}

// How far behind a wiped first header the data is looked for: a member header the search could
// find starts in the first MiB, so past that the file holds nothing the search would take for
// the archive.
constexpr uint64_t kWipedWindow = arc::kSfxScanLimit + kHeaderLead;

// The offset of the first byte in [from, until) that is neither 0 nor 0x1A (the padding that
// may follow an archive), or nothing.
std::optional<uint64_t> dataAfter(arc::ByteSource& src, uint64_t from, uint64_t until) {
    uint8_t chunk[4096];
    until = std::min(until, src.size());
    for (uint64_t pos = from; pos < until;) {
        const size_t len = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, until - pos));
        if (!src.readAt(pos, chunk, len)) return pos;
        for (size_t i = 0; i < len; ++i) {
            if (chunk[i] != 0 && chunk[i] != 0x1A) return pos + i;
        }
        pos += len;
    }
    return std::nullopt;
}

// An end mark where the first header should be: the archive has no members, and must hold
// nothing after the mark but padding. Otherwise the first header was wiped out.
Outcome checkEmpty(arc::ByteSource& src, uint64_t offset) {
    if (const auto data = dataAfter(src, offset + 1, offset + kWipedWindow))
        return fail(Outcome::BrokenHeader, arc::Reason::EndMarkThenData, {offset, *data});
    if (src.size() - offset > kWipedWindow)
        return fail(Outcome::BrokenHeader, arc::Reason::EndMarkThenBytes,
                    {offset, src.size() - offset - 1});
    return Outcome::Ok;
}

bool startsWithZero(arc::ByteSource& src, uint64_t offset) {
    uint8_t first;
    return src.readAt(offset, &first, 1) && first == 0;
}

// A file that is no program claims LZH where its first bytes mean to be a header, or with a
// wiped first header: zeros as long as a header's lead, followed by more than padding (a lone
// end mark, or a program whose first byte is 0, Amiga's, claims nothing). Behind a program,
// whose data may be anything, only a method's two dashes claim it.
bool claims(arc::ByteSource& src, uint64_t offset) {
    uint8_t lead[kHeaderLead];
    if (offset > 0) {
        const size_t len =
            static_cast<size_t>(std::min<uint64_t>(sizeof lead, src.size() - offset));
        return len >= 7 && src.readAt(offset, lead, len) && lead[2] == '-' && lead[6] == '-';
    }
    if (src.readAt(0, lead, sizeof lead) &&
        std::all_of(std::begin(lead), std::end(lead), [](uint8_t b) { return b == 0; }))
        return dataAfter(src, sizeof lead, kWipedWindow).has_value();
    return claimsHeaderAt(src, offset);
}

// The first header checked in full, with its data inside the file. A search passes `chains`.
Outcome checkFirst(arc::ByteSource& src, uint64_t offset, arc::ChainEnds* chains) {
    if (startsWithZero(src, offset)) return checkEmpty(src, offset);
    MemberHeader header;
    if (Outcome read = readHeader(src, offset, header, chains); read != Outcome::Ok) return read;
    if (header.packedSize > src.size() - header.dataOffset)
        return fail(Outcome::ReadError, arc::Reason::FirstMemberDataCut,
                    {offset, header.packedSize, header.dataOffset});
    return Outcome::Ok;
}

Outcome checkClaimed(arc::ByteSource& src, uint64_t offset) {
    return checkFirst(src, offset, nullptr);
}

Outcome checkCandidate(arc::ByteSource& src, uint64_t offset, arc::ChainEnds& chains) {
    return checkFirst(src, offset, &chains);
}

constexpr arc::HeaderRule kLead{kHeaderLead,  looksLikeHeader, claims,
                                checkClaimed, claimsHeaderAt,  checkCandidate};

// Visits the members from `start` to the end of the archive: a 0 byte where a header would
// start, or the end of the file. Every header is checked, and its data's end must lie in the file.
Outcome walk(arc::ByteSource& src, uint64_t start,
             const std::function<Outcome(const MemberHeader&)>& visit) {
    uint64_t pos = start;
    while (pos < src.size()) {
        uint8_t lead[kHeaderLead];
        const size_t len = readLead(src, pos, lead);
        if (len == 0) return fail(Outcome::ReadError, arc::Reason::ReadFailed, {pos});
        if (pos == start && lead[0] == 0) return checkEmpty(src, pos);
        // A 0 byte followed by a method and level is a header that lost its size byte, not the
        // end: taking it for the end would pass the members it hides unchecked.
        if (lead[0] == 0) {
            if (!claimsHeader(lead, len)) return Outcome::Ok;
            return fail(Outcome::BrokenHeader, arc::Reason::HeaderSizeZero, {pos});
        }
        MemberHeader header;
        Outcome read = readHeader(src, pos, header);
        if (read != Outcome::Ok) return read;
        if (header.packedSize > src.size() - header.dataOffset) {
            arc::beginMember(header.name, header.codePage());
            return fail(Outcome::ReadError, arc::Reason::MemberDataCut, {pos});
        }
        Outcome visited = visit(header);
        if (visited != Outcome::Ok) return visited;
        pos = header.dataOffset + header.packedSize;
    }
    return Outcome::Ok;
}

// Decodes one member with the archive's decoder to `out` and compares length and CRC-16 with its
// header.
Outcome decodeMember(arc::ByteSource& src, const MemberHeader& header, arc::LhDecoder& decoder,
                     const Crc16Sink& sink, arc::Sink& out) {
    arc::InputStream in(src, header.dataOffset, header.packedSize);
    Outcome decoded = decoder.decode(header.method, in, header.originalSize, out);
    if (decoded != Outcome::Ok)
        return arc::failUnlessRecorded(decoded, arc::Reason::DataDoesNotDecode,
                                       {header.method, header.packedSize, header.dataOffset});
    if (sink.length() != header.originalSize)
        return fail(Outcome::MemberCrc, arc::Reason::LengthMismatch,
                    {sink.length(), header.originalSize});
    if (sink.crc() != header.crc)
        return fail(Outcome::MemberCrc, arc::Reason::Crc16Mismatch,
                    {arc::hex(sink.crc(), 4), arc::hex(header.crc, 4)});
    return Outcome::Ok;
}

// The member decoded and checked, its bytes offered to the caller's tap on the way.
Outcome testMember(arc::ByteSource& src, const MemberHeader& header, arc::LhDecoder& decoder) {
    Crc16Sink sink;
    arc::TappedSink tapped(sink, header.originalSize);
    if (!tapped.decode()) return Outcome::Ok;
    return tapped.finish(decodeMember(src, header, decoder, sink, tapped));
}

bool recognise(arc::ByteSource& src) {
    return arc::findArchiveStart(src, kLead).outcome == Outcome::Ok;
}

Outcome checkStructure(arc::ByteSource& src) {
    const arc::ArchiveStart start = arc::findArchiveStart(src, kLead);
    if (start.outcome != Outcome::Ok) return start.outcome;
    return walk(src, start.offset, [](const MemberHeader&) { return Outcome::Ok; });
}

// What each thread testing members keeps: its reader of the archive, and a decoder whose window
// and tables are made once and serve every member it tests.
struct Lane {
    explicit Lane(const arc::ByteSource& archive) : src(archive.clone()) {}
    std::unique_ptr<arc::ByteSource> src;
    arc::LhDecoder decoder;
};

arc::TestResult test(arc::ByteSource& src, const arc::Command&, const arc::ThreadBudget& threads) {
    arc::TestResult result;
    const arc::ArchiveStart start = arc::findArchiveStart(src, kLead);
    if (start.outcome != Outcome::Ok) {
        result.outcome = start.outcome;
        return result;
    }
    arc::Lanes<Lane> lanes([&src] { return std::make_unique<Lane>(src); });
    arc::MemberPool pool(threads);
    result.outcome = pool.test([&] {
        return walk(src, start.offset, [&](const MemberHeader& header) {
            if (header.isDirectory()) return Outcome::Ok;
            arc::MemberFacts facts{header.method, header.packedSize, header.originalSize};
            // -lh2-, -lh3- and names no decoder knows are passed over and counted, not failed.
            if (!arc::LhDecoder::canDecode(header.method)) {
                ++result.skipped;
                return pool.skip(header.name, header.codePage(), std::move(facts),
                                 arc::Reason::UnknownMethod, {header.method});
            }
            return pool.add(
                header.name, header.codePage(), header.packedSize,
                [&lanes, header](unsigned lane) {
                    Lane& own = lanes[lane];
                    return testMember(*own.src, header, own.decoder);
                },
                std::move(facts));
        });
    });
    return result;
}

} // namespace

const arc::FormatDescriptor kLzhFormat{100, recognise, checkStructure, test, kLead};

} // namespace unlha
