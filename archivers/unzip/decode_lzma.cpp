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
        // A later xz block may need more than the first (0 where liblzma does not say).
        work.holdMemory(lzma_memusage(&lz));
        if (!output.put(work.output(), produced)) return arc::Outcome::MemberCrc;
        if (ret == LZMA_STREAM_END) return endedAt(in, lz.avail_in);
        // With LZMA_FINISH, a stream cut short gives LZMA_BUF_ERROR.
        if (ret != LZMA_OK) return ret == LZMA_BUF_ERROR ? endedEarly(in) : outcomeOf(ret);
    }
}

// What the header of an xz stream's first block, if `start` holds it, says the block takes: its
// filters' memory (the dictionary, mostly; at most kMemoryLimit, as more is refused, never
// taken) and, where the header gives them, its sizes.
struct FirstBlock {
    uint64_t filterMemory = 0;
    std::optional<uint64_t> compressed;
    std::optional<uint64_t> uncompressed;
};

std::optional<FirstBlock> firstBlock(const uint8_t* start, size_t n) {
    lzma_stream_flags flags;
    if (n < LZMA_STREAM_HEADER_SIZE + 1 || lzma_stream_header_decode(&flags, start) != LZMA_OK)
        return std::nullopt;
    const uint8_t* header = start + LZMA_STREAM_HEADER_SIZE;
    if (header[0] == 0) return std::nullopt; // the index: a stream without blocks
    lzma_filter filters[LZMA_FILTERS_MAX + 1];
    lzma_block block{};
    block.check = flags.check;
    block.header_size = lzma_block_header_size_decode(header[0]);
    block.filters = filters;
    if (n - LZMA_STREAM_HEADER_SIZE < block.header_size ||
        lzma_block_header_decode(&block, nullptr, header) != LZMA_OK)
        return std::nullopt;
    FirstBlock first;
    const uint64_t filterMemory = lzma_raw_decoder_memusage(filters);
    lzma_filters_free(filters, nullptr);
    if (filterMemory == UINT64_MAX) return std::nullopt;
    first.filterMemory = std::min(filterMemory, kMemoryLimit);
    if (block.compressed_size != LZMA_VLI_UNKNOWN) first.compressed = block.compressed_size;
    if (block.uncompressed_size != LZMA_VLI_UNKNOWN) first.uncompressed = block.uncompressed_size;
    return first;
}

// The memory liblzma's threaded decoder is given for `threads` threads on blocks like `first`:
// each block it decodes on a thread holds its filters' state, its whole input and its whole
// output until that output is read, and it starts a block only while all of them fit. So it is
// given what `threads` such blocks take (xz -6 writes blocks of 24 MiB with 8 MiB dictionaries:
// some 34 MiB a thread), as far as the account's limit allows; in a process without a limit, no
// more than 64 MiB and 16 MiB a thread beyond the dictionaries.
uint64_t threadedMemory(const FirstBlock& first, unsigned threads) {
    constexpr uint64_t kMiB = 1u << 20;
    // (Sizes this large are decoded on one thread; the bound only keeps the sums from wrapping.)
    constexpr uint64_t kLarge = uint64_t(1) << 48;
    const uint64_t block = first.filterMemory + std::min(*first.compressed, kLarge) +
                           std::min(*first.uncompressed, kLarge);
    const uint64_t limit = arc::memoryAccount().limit();
    const uint64_t most =
        limit > 0 ? limit : 64 * kMiB + threads * (16 * kMiB + first.filterMemory);
    return std::min(threads * block, most);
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
// blocks whose sizes are not in their headers, it decodes on one), as far as the memory it is
// given lets it (threadedMemory); its outcomes are those of the single-threaded decoder under
// kMemoryLimit. A stream whose first block is too small to be worth a thread (kThreadedBlock) is
// decoded on one. The member holds from the account what its decoder may take before it starts:
// the threaded decoder's memory, or the first block's filters; a block it decodes on one thread
// that needs more holds the rest as it comes (run).
arc::Outcome decodeXz(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                      arc::Sink& out) {
    const size_t read = in.read(work.input(), kBufferSize);
    const std::optional<FirstBlock> first = firstBlock(work.input(), read);
    const bool threaded = work.threads() > 1 && first && first->compressed && first->uncompressed &&
                          *first->uncompressed >= kThreadedBlock;
    lzma_stream& lz = work.lzma();
    lzma_ret init;
    if (threaded) {
        lzma_mt threads{};
        threads.threads = work.threads();
        threads.memlimit_threading = threadedMemory(*first, work.threads());
        // liblzma takes the lower of the two limits for both, so the decoder is set up with the
        // threads' limit and the one that refuses a block is set back to kMemoryLimit after:
        // the same blocks fail as on one thread.
        threads.memlimit_stop = std::max(threads.memlimit_threading, kMemoryLimit);
        // (A block that needs more than the threads' memory is decoded on this one.)
        work.holdMemory(std::max(threads.memlimit_threading, first->filterMemory));
        init = lzma_stream_decoder_mt(&lz, &threads);
        if (init == LZMA_OK) init = lzma_memlimit_set(&lz, kMemoryLimit);
    } else {
        if (first) work.holdMemory(first->filterMemory);
        init = lzma_stream_decoder(&lz, kMemoryLimit, 0);
    }
    if (init != LZMA_OK) return outcomeOf(init);
    return run(in, member, work, out, read);
}

} // namespace unzip
