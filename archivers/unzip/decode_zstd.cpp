#include "archivers/unzip/decoders.h"

#include <memory>
#include <zstd.h>
#include <zstd_errors.h>

namespace unzip {

namespace {

struct DStreamFree {
    void operator()(ZSTD_DStream* s) const { ZSTD_freeDStream(s); }
};

// Frames whose window needs more than 128 MiB are refused rather than allocated.
constexpr int kWindowLogMax = 27;

} // namespace

arc::Outcome decodeZstd(arc::InputStream& in, const MemberInfo& member, arc::Sink& out) {
    Output output(out, member.size);
    std::unique_ptr<ZSTD_DStream, DStreamFree> stream(ZSTD_createDStream());
    if (!stream) return arc::Outcome::OutOfMemory;
    ZSTD_DCtx_setParameter(stream.get(), ZSTD_d_windowLogMax, kWindowLogMax);
    auto input = std::make_unique<uint8_t[]>(kBufferSize);
    auto buffer = std::make_unique<uint8_t[]>(kBufferSize);
    ZSTD_inBuffer src{input.get(), 0, 0};
    size_t hint = 1;      // 0 once a frame is complete
    bool pending = false; // the decoder may hold output it could not yet give

    for (;;) {
        if (src.pos == src.size && !pending) {
            // The input ended: sound only if the last frame was complete.
            if (in.remaining() == 0) return hint == 0 ? arc::Outcome::Ok : endedEarly(in);
            size_t got = in.read(input.get(), kBufferSize);
            if (got == 0) return endedEarly(in);
            src = {input.get(), got, 0};
        }
        ZSTD_outBuffer dst{buffer.get(), kBufferSize, 0};
        hint = ZSTD_decompressStream(stream.get(), &dst, &src);
        if (ZSTD_isError(hint)) {
            const auto code = ZSTD_getErrorCode(hint);
            return code == ZSTD_error_memory_allocation ||
                           code == ZSTD_error_frameParameter_windowTooLarge
                       ? arc::Outcome::OutOfMemory
                       : arc::Outcome::BrokenData;
        }
        if (!output.put(buffer.get(), dst.pos)) return arc::Outcome::MemberCrc;
        // A full output buffer may leave output behind, unless the frame is complete: 0 means
        // decoded and flushed, and another call would start reading a next frame.
        pending = hint != 0 && dst.pos == dst.size;
    }
}

} // namespace unzip
