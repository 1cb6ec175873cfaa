#include "archivers/unzip/decoders.h"

#include <algorithm>
#include <cstdlib>
#include <lzma.h>
#include <memory>
#include <optional>

namespace unzip {

namespace {

// LZMA needs its dictionary whole; a dictionary (or an xz stream) that needs more is refused
// rather than allocated.
constexpr uint64_t kMemoryLimit = 128u << 20;
// liblzma hands each block to a thread and takes its output back at some 10 µs a block (bench/tiny:
// a stream of 16-byte blocks): a 64 KiB block takes 30 times that to decode, a much smaller one
// decodes faster on the thread that reads it.
constexpr uint64_t kThreadedBlock = 64 * 1024;

arc::Outcome outcomeOf(lzma_ret ret) {
    return ret == LZMA_MEM_ERROR || ret == LZMA_MEMLIMIT_ERROR ? arc::Outcome::OutOfMemory
                                                               : arc::Outcome::BrokenData;
}

// Runs the decoder set up on work.lzma() over the rest of the member's bytes, the first `read` of
// them already in work.input().
arc::Outcome run(arc::InputStream& in, const MemberInfo& member, Workspace& work, arc::Sink& out,
                 size_t read = 0) {
    Output output(out, member.size);
    lzma_stream& lz = work.lzma();
    lz.next_in = work.input();
    lz.avail_in = read;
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

// The uncompressed size the header of an xz stream's first block gives, if `start` holds it: the
// block header follows the 12-byte stream header; its size byte (0 is the index: no block), its
// flags (bit 6: the compressed size follows, bit 7: the uncompressed size), then the sizes as
// variable-length integers of 7 bits a byte, the lowest first.
std::optional<uint64_t> firstBlockSize(const uint8_t* start, size_t n) {
    constexpr size_t kStreamHeader = 12;
    if (n < kStreamHeader + 2 || start[kStreamHeader] == 0) return std::nullopt;
    const size_t end = std::min(n, kStreamHeader + (size_t(start[kStreamHeader]) + 1) * 4);
    const uint8_t flags = start[kStreamHeader + 1];
    if ((flags & 0x80) == 0) return std::nullopt;
    size_t at = kStreamHeader + 2;
    const auto number = [&]() -> std::optional<uint64_t> {
        uint64_t value = 0;
        for (unsigned shift = 0; shift < 63 && at < end; shift += 7) {
            const uint8_t byte = start[at++];
            value |= uint64_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return value;
        }
        return std::nullopt;
    };
    if ((flags & 0x40) != 0 && !number()) return std::nullopt;
    return number();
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
// it; its outcomes are those of the single-threaded decoder. A stream whose first block is too
// small to be worth a thread (kThreadedBlock) is decoded on one.
arc::Outcome decodeXz(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                      arc::Sink& out) {
    const size_t read = in.read(work.input(), kBufferSize);
    const std::optional<uint64_t> block = firstBlockSize(work.input(), read);
    lzma_mt threads{};
    threads.threads = work.threads();
    threads.memlimit_threading = kMemoryLimit;
    threads.memlimit_stop = kMemoryLimit;
    const bool threaded = work.threads() > 1 && block && *block >= kThreadedBlock;
    const lzma_ret init = threaded ? lzma_stream_decoder_mt(&work.lzma(), &threads)
                                   : lzma_stream_decoder(&work.lzma(), kMemoryLimit, 0);
    if (init != LZMA_OK) return outcomeOf(init);
    return run(in, member, work, out, read);
}

} // namespace unzip
