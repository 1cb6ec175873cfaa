#include "archivers/unzip/workspace.h"

#include <new>

namespace unzip {

namespace {

// Frames whose window needs more than 128 MiB are refused rather than allocated.
constexpr int kZstdWindowLogMax = 27;
// A member that held this much lets its decoder's state go when it is done; below it the state
// is kept for the next member (a thread's few MiB lie outside the account).
constexpr uint64_t kKeptBelow = uint64_t(4) << 20;

} // namespace

// The buffers are left uninitialised: every byte is written before it is read.
Workspace::Workspace()
    : input_(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize)),
      output_(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize)),
      head_(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize)) {}

Workspace::~Workspace() = default;

inflate_state& Workspace::inflater() {
    if (!inflater_) inflater_ = std::make_unique_for_overwrite<inflate_state>();
    return *inflater_;
}

ZSTD_DCtx* Workspace::zstd() {
    if (!zstd_) {
        zstd_.reset(ZSTD_createDCtx());
        if (zstd_) ZSTD_DCtx_setParameter(zstd_.get(), ZSTD_d_windowLogMax, kZstdWindowLogMax);
    }
    return zstd_.get();
}

lzma_stream& Workspace::lzma() {
    if (!lzma_) lzma_.reset(new lzma_stream(LZMA_STREAM_INIT));
    return *lzma_;
}

void Workspace::holdMemory(uint64_t bytes) {
    if (bytes <= heldBytes_) return;
    held_.push_back(arc::memoryAccount().reserve(bytes - heldBytes_));
    heldBytes_ = bytes;
}

void Workspace::memberDone() {
    if (heldBytes_ >= kKeptBelow) {
        lzma_.reset();
        zstd_.reset();
    }
    held_.clear();
    heldBytes_ = 0;
}

void* Bzip2Memory::alloc(void* self, int items, int size) {
    if (items < 0 || size < 0) return nullptr;
    auto& blocks = static_cast<Bzip2Memory*>(self)->blocks_;
    const size_t bytes = static_cast<size_t>(items) * static_cast<size_t>(size);
    for (Block& block : blocks) {
        if (!block.inUse && block.size == bytes) {
            block.inUse = true;
            return block.memory.get();
        }
    }
    auto memory = std::unique_ptr<char[]>(new (std::nothrow) char[bytes]);
    if (!memory) return nullptr;
    blocks.push_back({std::move(memory), bytes, true});
    return blocks.back().memory.get();
}

void Bzip2Memory::free(void* self, void* block) {
    for (Block& b : static_cast<Bzip2Memory*>(self)->blocks_) {
        if (b.memory.get() == block) b.inUse = false;
    }
}

void Workspace::ZstdFree::operator()(ZSTD_DCtx* dctx) const {
    ZSTD_freeDCtx(dctx);
}

void Workspace::LzmaEnd::operator()(lzma_stream* stream) const {
    lzma_end(stream);
    delete stream;
}

} // namespace unzip
