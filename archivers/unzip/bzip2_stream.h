#pragma once
// One libbz2 decompressor, ended when it goes, its memory taken from a Bzip2Memory.

#include "archivers/unzip/workspace.h"
#include <bzlib.h>

namespace unzip {

class Bzip2Stream {
  public:
    explicit Bzip2Stream(Bzip2Memory& memory) {
        s.bzalloc = Bzip2Memory::alloc;
        s.bzfree = Bzip2Memory::free;
        s.opaque = &memory;
        // The fast decoder's tables are at most about 3.6 MiB, fixed by the block size limit of
        // 900k.
        init_ = BZ2_bzDecompressInit(&s, 0, 0);
    }
    ~Bzip2Stream() {
        if (init_ == BZ_OK) BZ2_bzDecompressEnd(&s);
    }
    Bzip2Stream(const Bzip2Stream&) = delete;
    Bzip2Stream& operator=(const Bzip2Stream&) = delete;

    // BZ_OK, or why the decompressor could not be made.
    int init() const { return init_; }

    bz_stream s{};

  private:
    int init_;
};

} // namespace unzip
