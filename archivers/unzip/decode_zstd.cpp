// For the memory a frame declares.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include "archivers/unzip/decoders.h"

#include <zstd_errors.h>

namespace unzip {

// A frame that ends with bytes left starts the next frame of the member with them: bytes that
// are no frame are broken data.
arc::Outcome decodeZstd(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                        arc::Sink& out) {
    Output output(out, member.size);
    ZSTD_DCtx* stream = work.zstd();
    if (!stream) return arc::Outcome::OutOfMemory;
    ZSTD_DCtx_reset(stream, ZSTD_reset_session_only);
    uint8_t* input = work.input();
    uint8_t* buffer = work.output();
    ZSTD_inBuffer src{input, 0, 0};
    size_t hint = 1;      // 0 once a frame is complete
    bool pending = false; // the decoder may hold output it could not yet give
    bool frameBegins = true;

    for (;;) {
        if (src.pos == src.size && !pending) {
            // The input ended: sound only if the last frame was complete.
            if (in.remaining() == 0) return hint == 0 ? arc::Outcome::Ok : endedEarly(in);
            size_t got = in.read(input, kBufferSize);
            if (got == 0) return endedEarly(in);
            src = {input, got, 0};
        }
        // A frame's header says what its window takes; one whose header is not whole in the
        // buffer is left to the window limit.
        if (frameBegins) {
            const size_t need = ZSTD_estimateDStreamSize_fromFrame(
                static_cast<const uint8_t*>(src.src) + src.pos, src.size - src.pos);
            if (!ZSTD_isError(need)) work.holdMemory(need);
            frameBegins = false;
        }
        ZSTD_outBuffer dst{buffer, kBufferSize, 0};
        hint = ZSTD_decompressStream(stream, &dst, &src);
        if (ZSTD_isError(hint)) {
            const auto code = ZSTD_getErrorCode(hint);
            return code == ZSTD_error_memory_allocation ||
                           code == ZSTD_error_frameParameter_windowTooLarge
                       ? arc::Outcome::OutOfMemory
                       : arc::Outcome::BrokenData;
        }
        if (!output.put(buffer, dst.pos)) return arc::Outcome::MemberCrc;
        // A full output buffer may leave output behind, unless the frame is complete: 0 means
        // decoded and flushed, and another call would start reading a next frame.
        pending = hint != 0 && dst.pos == dst.size;
        frameBegins = hint == 0;
    }
}

} // namespace unzip
