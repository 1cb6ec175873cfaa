#include "archivers/unzip/decoders.h"

namespace unzip {

arc::Outcome decodeDeflate(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                           arc::Sink& out) {
    Output output(out, member.size);
    inflate_state& state = work.inflater();
    isal_inflate_init(&state);
    state.crc_flag = ISAL_DEFLATE; // raw deflate; the CRC-32 is the sink's
    uint8_t* input = work.input();
    uint8_t* buffer = work.output();

    for (;;) {
        if (state.avail_in == 0 && in.remaining() > 0) {
            size_t got = in.read(input, kBufferSize);
            if (got == 0) return endedEarly(in);
            state.next_in = input;
            state.avail_in = static_cast<uint32_t>(got);
        }
        state.next_out = buffer;
        state.avail_out = kBufferSize;
        const int ret = isal_inflate(&state);
        if (ret < 0) return arc::Outcome::BrokenData;
        const size_t produced = kBufferSize - state.avail_out;
        if (!output.put(buffer, produced)) return arc::Outcome::MemberCrc;
        // Once the final block is done, ISA-L gives back the whole bytes it had read ahead.
        if (state.block_state == ISAL_BLOCK_FINISH)
            return endedAt(in, state.avail_in + static_cast<uint32_t>(state.read_in_length) / 8);
        // All input consumed, nothing more to flush, and still no final block: cut short.
        if (state.avail_in == 0 && in.remaining() == 0 && produced == 0) return endedEarly(in);
    }
}

} // namespace unzip
