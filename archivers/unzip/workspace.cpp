#include "archivers/unzip/workspace.h"

namespace unzip {

namespace {

// Frames whose window needs more than 128 MiB are refused rather than allocated.
constexpr int kZstdWindowLogMax = 27;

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

void Workspace::ZstdFree::operator()(ZSTD_DCtx* dctx) const {
    ZSTD_freeDCtx(dctx);
}

void Workspace::LzmaEnd::operator()(lzma_stream* stream) const {
    lzma_end(stream);
    delete stream;
}

} // namespace unzip
