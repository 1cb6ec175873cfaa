#include "archivers/unzip/decoders.h"
#include "archivers/unzip/xz_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <lzma.h>
#include <memory>
#include <optional>

namespace unzip {

namespace {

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
        if (ret != LZMA_OK) return ret == LZMA_BUF_ERROR ? endedEarly(in) : lzmaOutcome(ret);
    }
}

// What the header of an xz stream's first block, if `start` holds it, says the block takes: its
// filters' memory (the dictionary, mostly; at most kLzmaMemoryLimit, as more is refused, never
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
    first.filterMemory = std::min(filterMemory, kLzmaMemoryLimit);
    if (block.compressed_size != LZMA_VLI_UNKNOWN) first.compressed = block.compressed_size;
    if (block.uncompressed_size != LZMA_VLI_UNKNOWN) first.uncompressed = block.uncompressed_size;
    return first;
}

// The memory the blocks in flight are given on `threads` threads (xz_blocks.h): each holds its
// filters' state, its whole input and its whole output until that output goes out. They are given
// what `threads` + 2 blocks like the first take, so that while the block at the head is still
// decoded, the threads that finished theirs go on with the next two (xz -6 writes blocks of 24
// MiB with 8 MiB dictionaries: some 34 MiB a block, 306 MiB on 7 threads), as far as the
// account's limit allows; in a process without a limit, no more than 64 MiB and 16 MiB a thread
// beyond the dictionaries.
uint64_t threadedMemory(const FirstBlock& first, unsigned threads) {
    constexpr uint64_t kMiB = 1u << 20;
    // (Sizes this large are decoded on one thread; the bound only keeps the sums from wrapping.)
    constexpr uint64_t kLarge = uint64_t(1) << 48;
    const uint64_t block = first.filterMemory + std::min(*first.compressed, kLarge) +
                           std::min(*first.uncompressed, kLarge);
    const uint64_t limit = arc::memoryAccount().limit();
    const uint64_t most =
        limit > 0 ? limit : 64 * kMiB + threads * (16 * kMiB + first.filterMemory);
    return std::min((threads + 2) * block, most);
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
    if (options->dict_size > kLzmaMemoryLimit) return arc::Outcome::OutOfMemory;
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(*options, member.size);
    // The dictionary, whole, and the decoder's state.
    work.holdMemory(lzma_raw_decoder_memusage(filters));

    const lzma_ret init = lzma_raw_decoder(&work.lzma(), filters);
    if (init != LZMA_OK) return lzmaOutcome(init);
    return run(in, member, work, out);
}

// Where the member may be given more than one thread while it runs, a stream whose first block's
// header gives its sizes is decoded a block per thread (xz_blocks.h), in the memory threadedMemory
// gives for its test's budget; one whose first block has no sizes or is
// too small to be worth a thread (kXzThreadedBlock), by liblzma's stream decoder on this thread.
// The member holds from the account what its decoder may take before it starts; a block on one
// thread that needs more than the first holds the rest as it comes.
arc::Outcome decodeXz(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                      arc::Sink& out) {
    const size_t read = in.read(work.input(), kBufferSize);
    const std::optional<FirstBlock> first = firstBlock(work.input(), read);
    if (arc::memberMayGrow() && first && first->compressed && first->uncompressed &&
        *first->uncompressed >= kXzThreadedBlock) {
        // Memory for the whole budget: a member's share as it begins can be far less than the
        // threads it is given a block later, and its blocks in flight stay within this.
        const uint64_t memory = threadedMemory(*first, std::max(2u, arc::memberBudget()));
        work.holdMemory(std::max(memory, first->filterMemory));
        arc::PieceThreads threads; // the member's share of its test's budget, block by block
        return decodeXzBlocks(in, member, work, out, read, threads, memory);
    }
    if (first) work.holdMemory(first->filterMemory);
    const lzma_ret init = lzma_stream_decoder(&work.lzma(), kLzmaMemoryLimit, 0);
    if (init != LZMA_OK) return lzmaOutcome(init);
    return run(in, member, work, out, read);
}

} // namespace unzip
