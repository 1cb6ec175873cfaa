#include "archivers/unzip/decoders.h"

#include <isa-l/igzip_lib.h>
#include <memory>

namespace unzip {

arc::Outcome decodeDeflate(arc::InputStream& in, const MemberInfo& member, arc::Sink& out) {
    Output output(out, member.size);
    auto state = std::make_unique<inflate_state>();
    auto input = std::make_unique<uint8_t[]>(kBufferSize);
    auto buffer = std::make_unique<uint8_t[]>(kBufferSize);
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_DEFLATE; // raw deflate; the CRC-32 is the sink's

    for (;;) {
        if (state->avail_in == 0 && in.remaining() > 0) {
            size_t got = in.read(input.get(), kBufferSize);
            if (got == 0) return endedEarly(in);
            state->next_in = input.get();
            state->avail_in = static_cast<uint32_t>(got);
        }
        state->next_out = buffer.get();
        state->avail_out = kBufferSize;
        const int ret = isal_inflate(state.get());
        if (ret < 0) return arc::Outcome::BrokenData;
        const size_t produced = kBufferSize - state->avail_out;
        if (!output.put(buffer.get(), produced)) return arc::Outcome::MemberCrc;
        if (state->block_state == ISAL_BLOCK_FINISH) return arc::Outcome::Ok;
        // All input consumed, nothing more to flush, and still no final block: cut short.
        if (state->avail_in == 0 && in.remaining() == 0 && produced == 0) return endedEarly(in);
    }
}

} // namespace unzip
