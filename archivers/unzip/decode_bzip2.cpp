#include "archivers/unzip/decoders.h"

#include <bzlib.h>

namespace unzip {

namespace {

struct Bzip2Stream {
    bz_stream s{};
    bool open = false;
    ~Bzip2Stream() {
        if (open) BZ2_bzDecompressEnd(&s);
    }
};

} // namespace

// libbz2 takes its state and tables (by the block size the stream names) from the workspace's
// memory, so a member after the first allocates nothing.
arc::Outcome decodeBzip2(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                         arc::Sink& out) {
    Output output(out, member.size);
    Bzip2Stream bz;
    bz.s.bzalloc = Workspace::bzip2Alloc;
    bz.s.bzfree = Workspace::bzip2Free;
    bz.s.opaque = &work;
    // The fast decoder's tables are at most about 3.6 MiB, fixed by the block size limit of 900k.
    const int init = BZ2_bzDecompressInit(&bz.s, 0, 0);
    if (init != BZ_OK)
        return init == BZ_MEM_ERROR ? arc::Outcome::OutOfMemory : arc::Outcome::BrokenData;
    bz.open = true;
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
        if (ret == BZ_MEM_ERROR) return arc::Outcome::OutOfMemory;
        if (ret != BZ_OK && ret != BZ_STREAM_END) return arc::Outcome::BrokenData;
        if (!output.put(reinterpret_cast<uint8_t*>(buffer), produced))
            return arc::Outcome::MemberCrc;
        if (ret == BZ_STREAM_END) return endedAt(in, bz.s.avail_in);
        if (bz.s.avail_in == 0 && in.remaining() == 0 && produced == 0) return endedEarly(in);
    }
}

} // namespace unzip
