#pragma once
// The data blocks of one folder, walked over all its pieces in order. A block that a cabinet
// ends inside (its uncompressed size 0) is completed by the first block of the folder's piece
// in the next cabinet (and that, in a short cabinet, may end in the one after): the parts are one
// block of the stream, each with its own checksum.

#include "archivers/cab/cab_set.h"

#include <cstdint>
#include <vector>

namespace cab {

// A block as one cabinet stores it.
struct StoredBlock {
    unsigned piece = 0;      // in the span
    uint64_t at = 0;         // its header, in the piece's cabinet
    uint64_t dataOffset = 0; // its data, in the piece's cabinet
    uint16_t size = 0;       // its data's bytes
    uint16_t uncompressed = 0;
    uint32_t checksum = 0;
    uint8_t sizes[4] = {}; // the two size fields as stored, which the checksum covers
};

// One block of the folder's stream: stored whole, or in parts over consecutive cabinets.
struct Block {
    std::vector<StoredBlock> parts;
    uint32_t size = 0;   // the parts' data together
    uint64_t number = 0; // in the folder, from 1
    uint32_t uncompressed() const { return parts.back().uncompressed; }
};

class BlockWalker {
  public:
    // `sources[i]` reads the cabinet of span[i]; `folder` names the folder in reasons.
    BlockWalker(const Span& span, const std::vector<arc::ByteSource*>& sources, uint16_t folder);
    // The next block's headers: true with `block` filled, or false at the folder's end or on a
    // failure, which `outcome` then holds.
    bool next(Block& block, arc::Outcome& outcome);

  private:
    arc::Outcome readHeader(unsigned piece, uint64_t at, StoredBlock& out);

    const Span& span_;
    const std::vector<arc::ByteSource*>& sources_;
    uint16_t folder_;
    unsigned piece_ = 0;
    unsigned inPiece_ = 0; // blocks of the piece walked
    uint64_t at_;
    uint64_t number_ = 0;
};

// Reads a block's data to `dst` (room for kMaxBlockData bytes) and checks each part's checksum:
// MemberCrc when one differs.
arc::Outcome readBlock(const Block& block, const std::vector<arc::ByteSource*>& sources,
                       const Span& span, uint16_t folder, uint8_t* dst);

// The folder's lengths, the sums over its blocks, each header checked.
struct FolderLength {
    uint64_t stored = 0;
    uint64_t uncompressed = 0;
};
arc::Outcome folderLength(const Span& span, const std::vector<arc::ByteSource*>& sources,
                          uint16_t folder, FolderLength& length);

} // namespace cab
