#include "archivers/common/fuzzing.h"
#include "archivers/unzip/bzip2_blocks.h"
#include "archivers/unzip/bzip2_stream.h"
#include "archivers/unzip/decoders.h"

namespace unzip {

namespace {

// Below this the stream is a block or two: threads would cost more than they win.
constexpr uint64_t kParallelFrom = arc::kFuzzing ? 0 : 64 * 1024;

// A member's blocks at work as the member pool shares out its budget, the memory they hold
// accounted in the workspace.
class MemberBlocks final : public arc::PieceThreads {
  public:
    explicit MemberBlocks(Workspace& work) : work_(work) {}
    void grow(unsigned threads) override { work_.holdMemory(bzip2BlocksMemory(threads)); }

  private:
    Workspace& work_;
};

// libbz2 over the member's bytes as they are read, with the workspace's memory, so a member after
// the first allocates nothing.
arc::Outcome decodeSerially(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                            arc::Sink& out) {
    Output output(out, member.size);
    Bzip2Stream bz(work.bzip2Memory());
    if (bz.init() != BZ_OK)
        return bz.init() == BZ_MEM_ERROR ? arc::Outcome::OutOfMemory : arc::Outcome::BrokenData;
    auto* input = reinterpret_cast<char*>(work.input());
    auto* buffer = reinterpret_cast<char*>(work.output());

    for (;;) {
        if (bz.s.avail_in == 0 && in.remaining() > 0) {
            size_t got = in.read(work.input(), kBufferSize);
            if (got == 0) return endedEarly(in);
            bz.s.next_in = input;
            bz.s.avail_in = static_cast<unsigned>(got);
        }
        bz.s.next_out = buffer;
        bz.s.avail_out = kBufferSize;
        const int ret = BZ2_bzDecompress(&bz.s);
        const size_t produced = kBufferSize - bz.s.avail_out;
        // What came out before an error counts against the declared size: a block's bytes come
        // out before its CRC is compared, and the block-parallel decoder counts them the same.
        if (!output.put(reinterpret_cast<uint8_t*>(buffer), produced))
            return arc::Outcome::MemberCrc;
        if (ret == BZ_MEM_ERROR) return arc::Outcome::OutOfMemory;
        if (ret != BZ_OK && ret != BZ_STREAM_END) return arc::Outcome::BrokenData;
        if (ret == BZ_STREAM_END) return endedAt(in, bz.s.avail_in);
        if (bz.s.avail_in == 0 && in.remaining() == 0 && produced == 0) return endedEarly(in);
    }
}

} // namespace

arc::Outcome decodeBzip2(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                         arc::Sink& out) {
    // Block by block where the member may be given more threads while it runs, so that a member
    // begun on one thread is not left on it while other threads fall idle.
    if (arc::memberMayGrow() && member.compressedSize >= kParallelFrom) {
        MemberBlocks threads(work);
        return decodeBzip2Blocks(in, member, threads, out);
    }
    work.holdMemory(kBzip2StateMemory);
    return decodeSerially(in, member, work, out);
}

} // namespace unzip
