#include "archivers/unzip/decoders.h"

#include <algorithm>
#include <cstdlib>
#include <lzma.h>
#include <memory>

namespace unzip {

namespace {

// LZMA needs its dictionary whole; a dictionary (or an xz stream) that needs more is refused
// rather than allocated.
constexpr uint64_t kMemoryLimit = 128u << 20;

arc::Outcome outcomeOf(lzma_ret ret) {
    return ret == LZMA_MEM_ERROR || ret == LZMA_MEMLIMIT_ERROR ? arc::Outcome::OutOfMemory
                                                               : arc::Outcome::BrokenData;
}

// Runs the decoder set up on work.lzma() over the rest of the member's bytes.
arc::Outcome run(arc::InputStream& in, const MemberInfo& member, Workspace& work, arc::Sink& out) {
    Output output(out, member.size);
    lzma_stream& lz = work.lzma();
    lz.avail_in = 0;
    for (;;) {
        if (lz.avail_in == 0 && in.remaining() > 0) {
            size_t got = in.read(work.input(), kBufferSize);
            if (got == 0) return endedEarly(in);
            lz.next_in = work.input();
            lz.avail_in = got;
        }
        const lzma_action action = in.remaining() == 0 ? LZMA_FINISH : LZMA_RUN;
        lz.next_out = work.output();
        lz.avail_out = kBufferSize;
        const lzma_ret ret = lzma_code(&lz, action);
        const size_t produced = kBufferSize - lz.avail_out;
        if (!output.put(work.output(), produced)) return arc::Outcome::MemberCrc;
        if (ret == LZMA_STREAM_END) return endedAt(in, lz.avail_in);
        // With LZMA_FINISH, a stream cut short gives LZMA_BUF_ERROR.
        if (ret != LZMA_OK) return ret == LZMA_BUF_ERROR ? endedEarly(in) : outcomeOf(ret);
    }
}

} // namespace

// ZIP's LZMA member: a 2-byte LZMA SDK version, a 2-byte size of the properties (5), the
// properties, then the raw LZMA1 stream, with or without its end marker (flag bit 1).
arc::Outcome decodeLzma(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                        arc::Sink& out) {
    uint8_t header[9];
    if (in.read(header, sizeof header) != sizeof header) return endedEarly(in);
    if (header[2] != 5 || header[3] != 0) return arc::Outcome::BrokenData;

    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, header + 4, 5) != LZMA_OK)
        return arc::Outcome::BrokenData;
    std::unique_ptr<lzma_options_lzma, void (*)(void*)> options(
        static_cast<lzma_options_lzma*>(filters[0].options), std::free);
    // No dictionary needs to be larger than the data it decodes to.
    options->dict_size = static_cast<uint32_t>(std::clamp<uint64_t>(
        std::min<uint64_t>(options->dict_size, member.size), LZMA_DICT_SIZE_MIN, UINT32_MAX));
    if (options->dict_size > kMemoryLimit) return arc::Outcome::OutOfMemory;
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(*options, member.size);
    // The dictionary, whole, and the decoder's state.
    work.holdMemory(lzma_raw_decoder_memusage(filters));

    const lzma_ret init = lzma_raw_decoder(&work.lzma(), filters);
    if (init != LZMA_OK) return outcomeOf(init);
    return run(in, member, work, out);
}

// With threads, liblzma decodes a stream of several blocks a block per thread (one block, or
// blocks whose sizes are not in their headers, it decodes on one), as far as kMemoryLimit lets
// it; its outcomes are those of the single-threaded decoder.
arc::Outcome decodeXz(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                      arc::Sink& out) {
    lzma_mt threads{};
    threads.threads = work.threads();
    threads.memlimit_threading = kMemoryLimit;
    threads.memlimit_stop = kMemoryLimit;
    const lzma_ret init = work.threads() > 1 ? lzma_stream_decoder_mt(&work.lzma(), &threads)
                                             : lzma_stream_decoder(&work.lzma(), kMemoryLimit, 0);
    if (init != LZMA_OK) return outcomeOf(init);
    return run(in, member, work, out);
}

} // namespace unzip
