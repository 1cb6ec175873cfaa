#pragma once
// A bzip2 stream decoded a block per thread. The stream is cut where a block (or the stream's end)
// starts, at the 48-bit magic numbers that can lie at any bit; each piece goes to our own block
// decoder (bzip2_block_decoder.h, which answers as libbz2 does) as a stream of its own (a header
// in front, an end behind whose combined CRC is the block's), so each block's CRC is checked. A
// magic number inside a block's compressed data is a cut that decoding rules out: the piece before
// it fails, and libbz2 decodes the block once more, given its bits cut by cut, until its output
// begins: that cut is the block's end. The blocks' output goes out in stream order and their CRCs
// are combined and compared with the stream's.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/common/piece_threads.h"
#include "archivers/unzip/codecs.h"

namespace unzip {

// What libbz2 takes for a stream of the largest blocks (level 9): its tables and a 32-bit entry
// per byte of a block.
inline constexpr uint64_t kBzip2StateMemory = 64 * 1024 + 4 * 900000;
// The most decodeBzip2Blocks holds with `threads` blocks at work.
uint64_t bzip2BlocksMemory(unsigned threads);

// Decodes the member's bzip2 stream (all of `in`) with the outcome of the serial decoder
// (codecs.h): a failure is found in the first block, in stream order, where libbz2 decoding the
// stream from its start would find it. Before each block at the head it asks `threads` how many
// may be at work, and keeps no more at work than that (but those at work when the answer fell);
// while only one may be, the calling thread decodes them. Blocks that decode faster than handing
// one out costs go out in runs, several blocks as one piece. Its memory is bounded by the most
// pieces it kept at work: a few blocks of compressed data, decoder state and output each.
arc::Outcome decodeBzip2Blocks(arc::InputStream& in, const MemberInfo& member,
                               arc::PieceThreads& threads, arc::Sink& out);

} // namespace unzip
