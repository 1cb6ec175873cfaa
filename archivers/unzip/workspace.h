#pragma once
// What the decoders of one archive share: the input and output buffers and the decoders' states,
// made when the first member needs them and reused by every member after it, so an archive of
// many small members costs no allocation, zeroing or fresh page per member.

#include "archivers/common/memory_account.h"

#include <cstddef>
#include <cstdint>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <memory>
#include <vector>
#include <zstd.h>

namespace unzip {

// The size of each buffer.
inline constexpr size_t kBufferSize = 256 * 1024;

// Memory for libbz2, which has no reset: a block it frees is kept and handed out again for the
// next request of the same size, so its state and tables are made once and reused. One decoder
// at a time uses it (the functions take it as libbz2's opaque pointer).
class Bzip2Memory {
  public:
    static void* alloc(void* self, int items, int size);
    static void free(void* self, void* block);

  private:
    struct Block {
        std::unique_ptr<char[]> memory;
        size_t size;
        bool inUse;
    };
    std::vector<Block> blocks_;
};

class Workspace {
  public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    uint8_t* input() { return input_.get(); }
    uint8_t* output() { return output_.get(); }
    // A member's first bytes as one read gets them: its local header and what of its data fits.
    uint8_t* head() { return head_.get(); }
    // ISA-L's inflater, to be set up by isal_inflate_init for each member.
    inflate_state& inflater();
    // A zstd decoder with the window limit set; reset between members. Nullptr when it cannot
    // be had.
    ZSTD_DCtx* zstd();
    // One liblzma stream for LZMA and xz members: liblzma keeps its allocations when a decoder
    // of the same kind is set up on it again.
    lzma_stream& lzma();
    // libbz2's memory, kept for the archive's next bzip2 member.
    Bzip2Memory& bzip2Memory() { return bzip2Memory_; }

    // Holds at least `bytes` of the process's memory account (memory_account.h) for the member
    // being decoded, waiting while they do not fit beside the other threads' members: a decoder
    // calls it with what it declares (a dictionary, a window, block buffers) before it takes it.
    void holdMemory(uint64_t bytes);
    // For the length of one member's decoding: then what it held goes back to the account, and a
    // decoder state that took that much is let go, so that what the account counts as given
    // back is free.
    class MemberMemory {
      public:
        explicit MemberMemory(Workspace& work) : work_(work) {}
        ~MemberMemory() { work_.memberDone(); }
        MemberMemory(const MemberMemory&) = delete;
        MemberMemory& operator=(const MemberMemory&) = delete;

      private:
        Workspace& work_;
    };

  private:
    void memberDone();

    struct ZstdFree {
        void operator()(ZSTD_DCtx* dctx) const;
    };
    struct LzmaEnd {
        void operator()(lzma_stream* stream) const;
    };
    std::unique_ptr<uint8_t[]> input_;
    std::unique_ptr<uint8_t[]> output_;
    std::unique_ptr<uint8_t[]> head_;
    std::unique_ptr<inflate_state> inflater_;
    std::unique_ptr<ZSTD_DCtx, ZstdFree> zstd_;
    std::unique_ptr<lzma_stream, LzmaEnd> lzma_;
    Bzip2Memory bzip2Memory_;
    std::vector<arc::MemoryAccount::Lease> held_; // for the member being decoded
    uint64_t heldBytes_ = 0;
};

} // namespace unzip
