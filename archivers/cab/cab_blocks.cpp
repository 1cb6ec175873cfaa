#include "archivers/cab/cab_blocks.h"

#include "archivers/cab/cab_checksum.h"
#include "archivers/common/le.h"
#include "archivers/common/member_pool.h"

#include <string>

namespace cab {

namespace {

using arc::fail;
using arc::Outcome;
using arc::Reason;

// The cabinet a piece of a folder lies in, so that a reason says which where there are several.
const std::string& where(const Span& span, unsigned piece) {
    return span[piece].part->name;
}

const Folder& folderOf(const Span& span, unsigned piece) {
    return span[piece].part->cab.folders[span[piece].folder];
}

} // namespace

BlockWalker::BlockWalker(const Span& span, const std::vector<arc::ByteSource*>& sources,
                         uint16_t folder)
    : span_(span), sources_(sources), folder_(folder), at_(folderOf(span, 0).dataOffset) {}

Outcome BlockWalker::readHeader(unsigned piece, uint64_t at, StoredBlock& out) {
    const Cabinet& cab = span_[piece].part->cab;
    const uint64_t number = number_ + 1;
    uint8_t h[kDataHeaderSize];
    const uint64_t dataAt = at + kDataHeaderSize + cab.dataReserve;
    if (dataAt > cab.size || !sources_[piece]->readAt(at, h, sizeof h))
        return fail(Outcome::BrokenHeader, Reason::CabBlockHeaderPastEnd,
                    {folder_, number, at, where(span_, piece)});
    out.piece = piece;
    out.at = at;
    out.dataOffset = dataAt;
    out.checksum = arc::le32(h);
    out.size = arc::le16(h + 4);
    out.uncompressed = arc::le16(h + 6);
    std::copy(h + 4, h + 8, out.sizes);
    if (out.size > kMaxBlockData)
        return fail(Outcome::BrokenHeader, Reason::CabBlockDataOverBound,
                    {folder_, number, at, where(span_, piece), out.size, kMaxBlockData});
    if (out.uncompressed > kMaxBlockUncompressed)
        return fail(
            Outcome::BrokenHeader, Reason::CabBlockDecodedOverBound,
            {folder_, number, at, where(span_, piece), out.uncompressed, kMaxBlockUncompressed});
    if (dataAt + out.size > cab.size)
        return fail(Outcome::BrokenHeader, Reason::CabBlockPastEnd,
                    {folder_, number, at, where(span_, piece), out.size, cab.size});
    return Outcome::Ok;
}

bool BlockWalker::next(Block& block, Outcome& outcome) {
    outcome = Outcome::Ok;
    while (inPiece_ == folderOf(span_, piece_).blockCount) {
        if (++piece_ == span_.size()) return false;
        inPiece_ = 0;
        at_ = folderOf(span_, piece_).dataOffset;
    }
    block.parts.clear();
    block.size = 0;
    for (;;) {
        StoredBlock part;
        if ((outcome = readHeader(piece_, at_, part)) != Outcome::Ok) return false;
        block.parts.push_back(part);
        block.size += part.size;
        at_ = part.dataOffset + part.size;
        ++inPiece_;
        if (part.uncompressed != 0) break;
        // Only the last block of a piece with another behind it may end in the next cabinet.
        const bool split = inPiece_ == folderOf(span_, piece_).blockCount &&
                           piece_ + 1 < span_.size() && folderOf(span_, piece_ + 1).blockCount > 0;
        if (!split) {
            outcome = fail(Outcome::BrokenHeader, Reason::CabBlockEmptyNotContinued,
                           {folder_, number_ + 1, part.at, where(span_, piece_)});
            return false;
        }
        ++piece_;
        inPiece_ = 0;
        at_ = folderOf(span_, piece_).dataOffset;
    }
    if (block.size > kMaxBlockData) {
        outcome = fail(Outcome::BrokenHeader, Reason::CabBlockPartsOverBound,
                       {folder_, number_ + 1, block.parts.size(), block.parts[0].at,
                        where(span_, block.parts[0].piece), block.size, kMaxBlockData});
        return false;
    }
    block.number = ++number_;
    return true;
}

Outcome readBlock(const Block& block, const std::vector<arc::ByteSource*>& sources,
                  const Span& span, uint16_t folder, uint8_t* dst) {
    // A block behind a failure no longer counts: stop at once, as a stream's reader would.
    if (arc::memberAbandoned()) return Outcome::ReadError;
    for (const StoredBlock& part : block.parts) {
        if (!sources[part.piece]->readAt(part.dataOffset, dst, part.size))
            return fail(Outcome::ReadError, Reason::CabBlockUnreadable, {folder, block.number});
        if (part.checksum != 0) {
            const uint32_t sum = blockChecksum(dst, part.size, part.sizes);
            if (sum != part.checksum)
                return fail(Outcome::MemberCrc, Reason::CabBlockChecksumMismatch,
                            {folder, block.number, part.at, where(span, part.piece),
                             arc::hex(sum, 8), arc::hex(part.checksum, 8)});
        }
        dst += part.size;
    }
    return Outcome::Ok;
}

Outcome folderLength(const Span& span, const std::vector<arc::ByteSource*>& sources,
                     uint16_t folder, FolderLength& length) {
    length = FolderLength();
    BlockWalker walker(span, sources, folder);
    Block block;
    Outcome outcome;
    while (walker.next(block, outcome)) {
        length.stored += block.size;
        length.uncompressed += block.uncompressed();
    }
    return outcome;
}

} // namespace cab
