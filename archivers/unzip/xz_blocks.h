#pragma once
// An xz stream decoded a block per thread. The calling thread reads the stream: its header, each
// block's header, and the bytes of a block whose header gives both its sizes, which a worker
// decodes whole with liblzma's block decoder into a buffer of its uncompressed size. The blocks'
// output goes out in stream order, each block entered in the index's hash as it does; a block
// without sizes, one too large for the memory given or too small to be worth a thread, and one
// the member's bytes end inside are decoded on the calling thread once the blocks before it are
// out; then the index and the footer
// are checked, as liblzma's stream decoder checks them. So the outcome, and the output before a
// failure, are those of that decoder (codecs.h).

#include "archivers/common/byte_source.h"
#include "archivers/common/fuzzing.h"
#include "archivers/common/outcome.h"
#include "archivers/common/piece_threads.h"
#include "archivers/unzip/codecs.h"

#include <cstdint>
#include <lzma.h>

namespace unzip {

// LZMA needs its dictionary whole; a dictionary (an LZMA member's, an xz block's filters) that
// needs more than this is refused rather than allocated.
inline constexpr uint64_t kLzmaMemoryLimit = uint64_t(128) << 20;
// A block handed to a worker costs a hand-off, a fresh decoder and a buffer for its output, tens
// of µs: a 64 KiB block takes far longer to decode, a much smaller one decodes faster on the
// thread that reads it. (A fuzz build hands out every block: its inputs are a few KiB.)
inline constexpr uint64_t kXzThreadedBlock = arc::kFuzzing ? 0 : 64 * 1024;

// What a failure of liblzma's comes to: out of memory, or broken data.
arc::Outcome lzmaOutcome(lzma_ret ret);

// Decodes the member's xz stream (all of `in`, the first `read` bytes of it already in
// work.input()) with as many blocks at work as `threads` allows, asked before each block, so the
// member takes up threads others give back and gives its own back when they want them; the
// blocks in flight hold at most `memory` bytes between them (their filters, input and output).
arc::Outcome decodeXzBlocks(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                            arc::Sink& out, size_t read, arc::PieceThreads& threads,
                            uint64_t memory);

} // namespace unzip
