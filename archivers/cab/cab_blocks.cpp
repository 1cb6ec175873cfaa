#include "archivers/cab/cab_blocks.h"

#include "archivers/cab/cab_checksum.h"
#include "archivers/common/le.h"
#include "archivers/common/member_pool.h"

#include <string>

namespace cab {

namespace {

using arc::fail;
using arc::llu;
using arc::Outcome;

// " in \"NAME\"" where a folder's pieces lie in several cabinets, so a reason says which.
std::string where(const Span& span, unsigned piece) {
    if (span.size() < 2) return {};
    return " in \"" + span[piece].part->name + "\"";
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
        return fail(Outcome::BrokenHeader,
                    "folder %u, data block %llu: its header at %llu%s runs past the cabinet's end",
                    folder_, llu(number), llu(at), where(span_, piece).c_str());
    out.piece = piece;
    out.at = at;
    out.dataOffset = dataAt;
    out.checksum = arc::le32(h);
    out.size = arc::le16(h + 4);
    out.uncompressed = arc::le16(h + 6);
    std::copy(h + 4, h + 8, out.sizes);
    if (out.size > kMaxBlockData)
        return fail(Outcome::BrokenHeader,
                    "folder %u, data block %llu (at %llu%s): %u bytes of data are over %u", folder_,
                    llu(number), llu(at), where(span_, piece).c_str(), out.size, kMaxBlockData);
    if (out.uncompressed > kMaxBlockUncompressed)
        return fail(Outcome::BrokenHeader,
                    "folder %u, data block %llu (at %llu%s): %u bytes decoded are over %u", folder_,
                    llu(number), llu(at), where(span_, piece).c_str(), out.uncompressed,
                    kMaxBlockUncompressed);
    if (dataAt + out.size > cab.size)
        return fail(Outcome::BrokenHeader,
                    "folder %u, data block %llu (at %llu%s): its %u bytes run past the cabinet's "
                    "end at %u",
                    folder_, llu(number), llu(at), where(span_, piece).c_str(), out.size, cab.size);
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
            outcome = fail(Outcome::BrokenHeader,
                           "folder %u, data block %llu (at %llu%s): it decodes to no bytes and "
                           "does not go on in a next cabinet",
                           folder_, llu(number_ + 1), llu(part.at), where(span_, piece_).c_str());
            return false;
        }
        ++piece_;
        inPiece_ = 0;
        at_ = folderOf(span_, piece_).dataOffset;
    }
    if (block.size > kMaxBlockData) {
        outcome = fail(Outcome::BrokenHeader,
                       "folder %u, data block %llu: its %zu parts (from %llu%s) hold %u bytes, "
                       "over %u",
                       folder_, llu(number_ + 1), block.parts.size(), llu(block.parts[0].at),
                       where(span_, block.parts[0].piece).c_str(), block.size, kMaxBlockData);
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
            return fail(Outcome::ReadError, "folder %u, data block %llu: its data cannot be read",
                        folder, llu(block.number));
        if (part.checksum != 0) {
            const uint32_t sum = blockChecksum(dst, part.size, part.sizes);
            if (sum != part.checksum)
                return fail(Outcome::MemberCrc,
                            "folder %u, data block %llu (at %llu%s): checksum %08X, the block "
                            "says %08X",
                            folder, llu(block.number), llu(part.at),
                            where(span, part.piece).c_str(), sum, part.checksum);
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
