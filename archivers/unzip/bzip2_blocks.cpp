#include "archivers/unzip/bzip2_blocks.h"
#include "archivers/common/fuzzing.h"
#include "archivers/common/hand_off_cost.h"
#include "archivers/unzip/bzip2_block_decoder.h"
#include "archivers/unzip/bzip2_stream.h"
#include "archivers/unzip/decoders.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace unzip {

namespace {

// Positions in the stream are counted in bits from its first byte's top bit (bzip2 packs its
// bits most significant first).

constexpr uint64_t kBlockMagic = 0x314159265359, kEndMagic = 0x177245385090;
constexpr unsigned kMagicBits = 48;
constexpr uint64_t kHeaderBits = 32; // "BZh" and the block size digit
// The compressed data is read in pieces of this size.
constexpr size_t kReadSize = 1 << 20;
// A decoded block's output is kept up to this size for its turn; a larger one is decoded again
// when its turn comes, straight to the output.
constexpr size_t kOutputKept = 2 << 20;
// libbz2 gives its output in pieces of this size.
constexpr size_t kPiece = 256 * 1024;
// Handing a piece to a worker and waiting for its output costs the calling thread tens of
// microseconds, more on a busy machine, where a woken thread waits for a core. Blocks that decode
// faster than that go out in runs, a piece of the stream that libbz2 decodes as one, each made to
// cost a millisecond at least (bench/budgets: blocks of 30 bytes in runs of 80 µs were slower on
// 7 threads than on one, in runs of 1 ms faster); until blocks have been timed, each is taken to
// be worth its own. A fuzzing build makes runs of two blocks whatever they cost, so that runs and
// the failures inside them are tried on any stream.
constexpr double kRunNanoseconds = 1e6;
constexpr unsigned kRunBlocks = 4096; // and no more blocks in one
// Until blocks have been decoded, a block is taken to hold this many bytes of the stream for each
// 100k of the block size: text packs to about a quarter.
constexpr uint64_t kGuessedBlockBytes = 25000;

// The most a sound block can take: a symbol per byte of the block, each of at most 20 bits, and
// the tables in front. A failing piece is joined to the next ones until it is this long.
uint64_t maxBlockBits(unsigned level) {
    return uint64_t{100000} * level * 20 + (1u << 20);
}

uint64_t loadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// For each value of the byte after byte j, the magic numbers that may start in byte j: bit k for
// the block magic k bits below its top, bit 8 + k for the end magic.
struct MagicFilter {
    uint16_t at[256] = {};
    constexpr MagicFilter() {
        for (unsigned k = 0; k < 8; ++k) {
            at[(kBlockMagic >> (32 + k)) & 0xFF] |= static_cast<uint16_t>(1u << k);
            at[(kEndMagic >> (32 + k)) & 0xFF] |= static_cast<uint16_t>(1u << (8 + k));
        }
    }
};
constexpr MagicFilter kMagicFilter{};

// A stream built in memory for libbz2, bit by bit where it must be.
class BitString {
  public:
    void appendValue(uint64_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;) {
            if (bits_ % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
            ++bits_;
        }
    }
    // Bits [from, from + n) of src (of srcLen bytes); the string must end on a byte.
    void appendBits(const uint8_t* src, size_t srcLen, uint64_t from, uint64_t n) {
        const size_t first = static_cast<size_t>(from / 8);
        const unsigned shift = from % 8;
        const size_t count = static_cast<size_t>((n + 7) / 8);
        const size_t at = bytes.size();
        bytes.resize(at + count);
        if (shift == 0) {
            std::memcpy(bytes.data() + at, src + first, count);
        } else {
            for (size_t k = 0; k < count; ++k) {
                const size_t i = first + k;
                const unsigned low = i + 1 < srcLen ? src[i + 1] >> (8 - shift) : 0;
                bytes[at + k] = static_cast<uint8_t>(src[i] << shift | low);
            }
        }
        if (n % 8 != 0) bytes.back() &= static_cast<uint8_t>(0xFF << (8 - n % 8));
        bits_ += n;
    }
    std::vector<uint8_t> bytes;

  private:
    uint64_t bits_ = 0;
};

// What libbz2, or our decoder that answers as it does, made of a stream in memory.
using Run = Bzip2Run;

// Runs libbz2 over all of `stream`, giving its output to `emit(data, len)` piece by piece until
// emit returns false.
template <typename Emit>
Run runStream(Bzip2Memory& memory, const std::vector<uint8_t>& stream, uint8_t* piece,
              Emit&& emit) {
    Run run;
    Bzip2Stream bz(memory);
    if (bz.init() != BZ_OK) {
        run.ret = bz.init();
        return run;
    }
    bz.s.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(stream.data()));
    bz.s.avail_in = static_cast<unsigned>(stream.size());
    for (;;) {
        bz.s.next_out = reinterpret_cast<char*>(piece);
        bz.s.avail_out = kPiece;
        run.ret = BZ2_bzDecompress(&bz.s);
        const size_t produced = kPiece - bz.s.avail_out;
        run.produced += produced;
        if (!emit(piece, produced)) break;
        if (run.ret != BZ_OK || (bz.s.avail_in == 0 && produced == 0)) break;
    }
    run.consumed = stream.size() - bz.s.avail_in;
    return run;
}

// One piece of the stream, [start, end), as a stream of its own, and what decoding it gave: a
// block, or a run of blocks.
struct Job {
    uint64_t start, end;
    std::vector<uint64_t> blocks; // where each of its blocks starts, `start` first
    bool endsStream;              // the cut at `end` is the end magic
    std::vector<uint8_t> stream;
    // Set by the thread that decodes it, read once `done`.
    Run run;
    std::vector<uint8_t> output; // the whole output, unless it was larger than kOutputKept
    bool outputKept = true;
    bool taken = false; // a thread decodes it
    bool done = false;
    bool dropped = false; // the piece turned out not to be a block: no worker need decode it
};

using Clock = std::chrono::steady_clock;

// Decodes one piece with `decoder`, our own (faster than libbz2 on a block and answering as it
// does), keeping its output up to kOutputKept: the one place a piece is decoded, by a worker or
// the calling thread. What it took, in nanoseconds.
double decodePiece(Job& job, Bzip2BlockDecoder& decoder) {
    const auto start = Clock::now();
    std::vector<uint8_t> output;
    bool kept = true;
    Run run;
    const auto keep = [&](const uint8_t* d, size_t n) {
        if (kept && output.size() + n <= kOutputKept) {
            output.insert(output.end(), d, d + n);
        } else {
            kept = false;
            output = {};
        }
        return true;
    };
    try {
        run = decoder.decode(job.stream.data(), job.stream.size(), kPiece, keep);
    } catch (const std::bad_alloc&) {
        run.ret = BZ_MEM_ERROR; // as libbz2 answers when its own memory cannot be had
        output = {};
    }
    job.run = run;
    job.output = std::move(output);
    job.outputKept = kept;
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

class BlockDecoder {
  public:
    BlockDecoder(arc::InputStream& in, const MemberInfo& member, arc::PieceThreads& threads,
                 arc::Sink& out)
        : in_(in), output_(out, member.size), limit_(member.size), threads_(threads) {}

    ~BlockDecoder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    arc::Outcome run();

  private:
    struct Cut {
        uint64_t bit;
        bool end; // the end magic, else a block magic
    };
    // The next step of run(): go on, or the outcome.
    struct Step {
        bool goOn;
        arc::Outcome outcome;
    };

    void work();
    // Asks how many blocks may be at work now, and holds the memory and starts the workers that
    // takes.
    void askThreads();
    // Lets up to `answer` blocks be at work, as far as memory is held and workers run for them;
    // true when that is all of them. Called with the lock held.
    bool allow(unsigned answer);
    unsigned wanted() const;
    void startWorkers(unsigned count);
    // Waits until the block at at_ is decoded, decoding it here when it is the calling thread's.
    void awaitHead(Job& head);
    bool readMore();
    void scan();
    std::vector<uint8_t> streamOf(uint64_t start, uint64_t end,
                                  std::optional<uint32_t> combinedCrc) const;
    // The CRC of the block starting at `bit` (0 where the stream ends before it).
    uint32_t blockCrc(uint64_t bit) const;
    // A stream's header, with room made for `bits` more behind it.
    BitString headerFor(uint64_t bits) const;
    uint64_t bitsAt(uint64_t bit, unsigned n) const;
    uint64_t rawBits() const { return (rawBase_ + rawLength_) * 8; }
    // A piece of up to `most` blocks from the cuts in front.
    void makeJob(size_t most);
    void split();
    // ... after `blocks` blocks more were decoded.
    void dropBefore(uint64_t bit, size_t blocks);
    Step commit(const Job& job);
    Step deliver(const std::vector<uint8_t>& stream);
    Step join(const Job& failed);
    arc::Outcome failure(const Run& run);
    arc::Outcome finish(uint64_t endMagic);
    arc::Outcome tail();

    arc::InputStream& in_;
    Output output_;
    uint64_t limit_;
    arc::PieceThreads& threads_;
    unsigned grownTo_ = 0; // the most blocks at work that memory was held for
    uint64_t blocksDone_ = 0;
    bool runs_ = true;     // cheap blocks may go out in runs: no run has failed
    size_t runBlocks_ = 1; // blocks a piece, as what they cost says
    unsigned level_ = 0;
    Bzip2Memory memory_; // the calling thread's libbz2, for blocks cut short and the stream's tail
    Bzip2BlockDecoder decoder_; // the calling thread's own
    std::unique_ptr<uint8_t[]> piece_ = std::make_unique_for_overwrite<uint8_t[]>(kPiece);

    // The compressed data from the block being decoded on, bytes [rawBase_, rawBase_ +
    // rawLength_) of the stream, with 8 zero bytes behind for the scan's loads.
    std::vector<uint8_t> raw_;
    uint64_t rawBase_ = 0;
    size_t rawLength_ = 0;
    bool inputDone_ = false;
    uint64_t scanned_ = 0; // bytes of the stream searched for magic numbers
    std::deque<Cut> cuts_; // cuts after the last job's end, in order
    uint64_t jobsEnd_ = kHeaderBits;
    uint64_t at_ = kHeaderBits; // where the next block starts: all before it has gone out
    uint32_t combinedCrc_ = 0;

    // Shared with the workers.
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<std::shared_ptr<Job>> jobs_;  // in stream order, from at_
    std::deque<std::shared_ptr<Job>> queue_; // not yet taken by a worker
    unsigned allowed_ = 1; // blocks that may be at work, as the threads were last asked
    unsigned atWork_ = 0;  // blocks being decoded, by the workers or here
    bool handOut_ = false; // blocks go to the workers; else the calling thread decodes them
    arc::HandOffCost cost_{kRunNanoseconds, kRunNanoseconds}; // a block's
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

void BlockDecoder::work() {
    Bzip2BlockDecoder decoder;
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock,
                   [&] { return stop_ || (handOut_ && atWork_ < allowed_ && !queue_.empty()); });
        if (stop_) return;
        const std::shared_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        if (job->dropped || job->taken) continue;
        job->taken = true;
        ++atWork_;
        threads_.begun();
        lock.unlock();
        const double took = decodePiece(*job, decoder);
        lock.lock();
        threads_.ended();
        --atWork_;
        cost_.learn(took / double(job->blocks.size()));
        job->done = true;
        done_.notify_all();
        work_.notify_one(); // a block fewer at work: another may start
    }
}

unsigned BlockDecoder::wanted() const {
    size_t blocks = cuts_.size();
    for (const auto& job : jobs_)
        blocks += job->done ? 0 : job->blocks.size();
    if (!inputDone_) {
        const uint64_t perBlock = blocksDone_ > 0 ? std::max<uint64_t>(1, at_ / 8 / blocksDone_)
                                                  : kGuessedBlockBytes * level_;
        blocks += static_cast<size_t>(in_.remaining() / perBlock) + 1;
    }
    const size_t pieces = (blocks + runBlocks_ - 1) / runBlocks_;
    return static_cast<unsigned>(std::clamp<size_t>(pieces, 1, arc::ThreadBudget::kMaxThreads));
}

bool BlockDecoder::allow(unsigned answer) {
    const unsigned workers = static_cast<unsigned>(workers_.size());
    allowed_ = answer > 1 ? std::max(1u, std::min({answer, grownTo_, workers})) : 1;
    handOut_ = allowed_ > 1;
    return allowed_ == answer;
}

void BlockDecoder::askThreads() {
    unsigned answer, before;
    bool all;
    {
        std::lock_guard lock(mutex_);
        before = handOut_ ? allowed_ : 0;
        runBlocks_ = !runs_ ? 1 : arc::kFuzzing ? 2 : cost_.run(kRunBlocks);
        answer = threads_.allowed(wanted());
        all = allow(answer);
    }
    if (!all) {
        // More than memory is held and workers run for: both first, then the blocks.
        if (answer > grownTo_) {
            threads_.grow(answer);
            grownTo_ = answer;
        }
        startWorkers(answer);
    }
    bool more;
    {
        std::lock_guard lock(mutex_);
        if (!all) allow(answer);
        more = handOut_ && allowed_ > before;
    }
    if (more) work_.notify_all();
}

void BlockDecoder::startWorkers(unsigned count) {
    try {
        while (workers_.size() < count)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // As many as the system gives; with none, the blocks are decoded here.
    }
}

void BlockDecoder::awaitHead(Job& head) {
    std::unique_lock lock(mutex_);
    // Not handed out, the head is this thread's once no more blocks are at work than allowed.
    done_.wait(lock, [&] { return head.done || (!head.taken && !handOut_ && atWork_ < allowed_); });
    if (head.done) return;
    head.taken = true;
    // The queue lets go of the head and of the pieces dropped before it, which no worker will
    // take now: with no workers running they would stay, their bytes with them, to the end.
    std::erase_if(queue_, [&](const std::shared_ptr<Job>& job) {
        return job.get() == &head || job->dropped || job->taken;
    });
    ++atWork_;
    threads_.begun();
    lock.unlock();
    const double took = decodePiece(head, decoder_);
    lock.lock();
    threads_.ended();
    --atWork_;
    cost_.learn(took / double(head.blocks.size()));
    head.done = true;
}

bool BlockDecoder::readMore() {
    if (inputDone_) return false;
    // Bytes before the block being decoded on are no longer needed.
    const size_t unneeded = static_cast<size_t>(at_ / 8 - rawBase_);
    if (unneeded > rawLength_ / 2) {
        std::memmove(raw_.data(), raw_.data() + unneeded, rawLength_ - unneeded);
        rawBase_ += unneeded;
        rawLength_ -= unneeded;
    }
    raw_.resize(rawLength_ + kReadSize + 8);
    const size_t got = in_.read(raw_.data() + rawLength_, kReadSize);
    rawLength_ += got;
    if (got < kReadSize || in_.remaining() == 0) inputDone_ = true;
    raw_.resize(rawLength_ + 8);
    std::fill(raw_.end() - 8, raw_.end(), 0);
    scan();
    return true;
}

// Finds the magic numbers in the bytes read since the last scan, as cuts.
void BlockDecoder::scan() {
    const uint64_t end = rawBase_ + rawLength_;
    // A magic starting in byte j ends by byte j + 6: until the input is done, the last bytes
    // wait for the next read.
    const uint64_t last = inputDone_ ? end : (end >= 7 ? end - 7 : 0);
    for (uint64_t j = std::max(scanned_, rawBase_); j < last; ++j) {
        const uint8_t* p = raw_.data() + (j - rawBase_);
        const unsigned candidates = kMagicFilter.at[p[1]];
        if (candidates == 0) [[likely]]
            continue;
        const uint64_t window = loadBigEndian64(p);
        for (unsigned k = 0; k < 8; ++k) {
            const uint64_t bits = (window >> (16 - k)) & ((uint64_t{1} << kMagicBits) - 1);
            const bool block = (candidates >> k & 1) && bits == kBlockMagic;
            const bool streamEnd = (candidates >> (8 + k) & 1) && bits == kEndMagic;
            const uint64_t bit = j * 8 + k;
            if ((block || streamEnd) && bit > kHeaderBits && bit + kMagicBits <= rawBits())
                cuts_.push_back({bit, streamEnd});
        }
    }
    scanned_ = std::max(scanned_, last);
}

uint64_t BlockDecoder::bitsAt(uint64_t bit, unsigned n) const {
    uint64_t value = 0;
    for (unsigned i = 0; i < n; ++i, ++bit) {
        const uint8_t byte = raw_[static_cast<size_t>(bit / 8 - rawBase_)];
        value = value << 1 | ((byte >> (7 - bit % 8)) & 1);
    }
    return value;
}

BitString BlockDecoder::headerFor(uint64_t bits) const {
    BitString s;
    s.bytes.reserve(static_cast<size_t>(bits / 8 + 16));
    s.appendValue(uint64_t{'B'} << 24 | uint64_t{'Z'} << 16 | uint64_t{'h'} << 8 | ('0' + level_),
                  32);
    return s;
}

uint32_t BlockDecoder::blockCrc(uint64_t bit) const {
    const uint64_t crcAt = bit + kMagicBits;
    return crcAt + 32 <= rawBits() ? static_cast<uint32_t>(bitsAt(crcAt, 32)) : 0;
}

// Bits [start, end) as a stream of their own: the stream's header in front, and with
// `combinedCrc` the end magic behind with that as the combined CRC.
std::vector<uint8_t> BlockDecoder::streamOf(uint64_t start, uint64_t end,
                                            std::optional<uint32_t> combinedCrc) const {
    BitString s = headerFor(end - start);
    s.appendBits(raw_.data(), rawLength_, start - rawBase_ * 8, end - start);
    if (combinedCrc) {
        s.appendValue(kEndMagic, kMagicBits);
        s.appendValue(*combinedCrc, 32);
    }
    return std::move(s.bytes);
}

// The stream's combined CRC once a block of CRC `crc` is behind it.
uint32_t combine(uint32_t combined, uint32_t crc) {
    return (combined << 1 | combined >> 31) ^ crc;
}

// The cuts in front taken as the ends of the piece's blocks: the piece ends at the stream's end
// magic, at its `most`th block, or before it would be longer than a block can be.
void BlockDecoder::makeJob(size_t most) {
    auto job = std::make_shared<Job>();
    job->start = jobsEnd_;
    job->blocks.push_back(jobsEnd_);
    uint32_t crc = 0;
    for (;;) {
        const Cut cut = cuts_.front();
        cuts_.pop_front();
        crc = combine(crc, blockCrc(job->blocks.back()));
        job->end = cut.bit;
        job->endsStream = cut.end;
        if (cut.end || job->blocks.size() >= most || cuts_.empty() ||
            cuts_.front().bit - job->start > maxBlockBits(level_))
            break;
        job->blocks.push_back(cut.bit);
    }
    job->stream = streamOf(job->start, job->end, crc);
    jobsEnd_ = job->end;
    bool handedOut;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
        queue_.push_back(std::move(job));
        handedOut = handOut_;
    }
    if (handedOut) work_.notify_one();
}

// A run of blocks failed: one of its cuts was no block's end, or one of its blocks is broken. The
// pieces from at_ are made again a block each, and no more runs: the failure is then found as
// for any block.
void BlockDecoder::split() {
    std::deque<Cut> cuts;
    {
        std::lock_guard lock(mutex_);
        for (const auto& job : jobs_) {
            job->dropped = true;
            for (size_t i = 1; i < job->blocks.size(); ++i)
                cuts.push_back({job->blocks[i], false});
            cuts.push_back({job->end, job->endsStream});
        }
        jobs_.clear();
    }
    cuts.insert(cuts.end(), cuts_.begin(), cuts_.end());
    cuts_ = std::move(cuts);
    jobsEnd_ = at_;
    runs_ = false;
}

// Forgets the jobs and cuts of pieces before `bit`, the start of the next block.
void BlockDecoder::dropBefore(uint64_t bit, size_t blocks) {
    {
        std::lock_guard lock(mutex_);
        while (!jobs_.empty() && jobs_.front()->start < bit) {
            jobs_.front()->dropped = true;
            jobs_.pop_front();
        }
    }
    while (!cuts_.empty() && cuts_.front().bit <= bit)
        cuts_.pop_front();
    jobsEnd_ = std::max(jobsEnd_, bit);
    at_ = bit;
    blocksDone_ += blocks;
}

// libbz2 decoded the piece to its end: its bytes go out (decoded again when they were not kept)
// and its blocks' CRCs join the combined one.
BlockDecoder::Step BlockDecoder::commit(const Job& job) {
    if (job.outputKept) {
        if (!output_.put(job.output.data(), job.output.size()))
            return {false, arc::Outcome::MemberCrc};
    } else {
        const Step step = deliver(job.stream);
        if (!step.goOn) return step;
    }
    for (const uint64_t block : job.blocks)
        combinedCrc_ = combine(combinedCrc_, blockCrc(block));
    dropBefore(job.end, job.blocks.size());
    if (job.endsStream) return {false, finish(job.end)};
    return {true, arc::Outcome::Ok};
}

// Decodes a stream known to be sound straight to the output.
BlockDecoder::Step BlockDecoder::deliver(const std::vector<uint8_t>& stream) {
    bool fits = true;
    const Run run = runStream(memory_, stream, piece_.get(), [&](const uint8_t* d, size_t n) {
        fits = output_.put(d, n);
        return fits;
    });
    if (!fits) return {false, arc::Outcome::MemberCrc};
    // Its output is counted already: what it fails with now is only memory it could not have.
    if (run.ret == BZ_MEM_ERROR) return {false, arc::Outcome::OutOfMemory};
    if (run.ret != BZ_STREAM_END) return {false, arc::Outcome::BrokenData};
    return {true, arc::Outcome::Ok};
}

// What a failure libbz2 found in the block at at_ comes to, once its output is counted as the
// serial decoder counts it.
arc::Outcome BlockDecoder::failure(const Run& run) {
    if (run.produced > limit_ - output_.produced()) return arc::Outcome::MemberCrc;
    if (run.ret == BZ_MEM_ERROR) return arc::Outcome::OutOfMemory;
    return arc::Outcome::BrokenData;
}

// The piece from at_ failed. When libbz2 found the failure in the piece's own bits, the block is
// broken. When it needed the bits put behind them, the cut was inside the block: libbz2 decodes
// the block from at_ once more, given the stream's bits up to each later cut in turn. A block's
// output begins only once all its coded bits are read, and no two magic numbers lie within 45
// bits of each other, so the first cut by whose bits the output has begun is the block's end. A
// false magic thus costs the bytes up to it once more, however many a block holds.
BlockDecoder::Step BlockDecoder::join(const Job& failed) {
    if (failed.run.ret != BZ_OK && failed.run.ret != BZ_STREAM_END &&
        failed.run.consumed <= kHeaderBits / 8 + (failed.end - at_) / 8)
        return {false, failure(failed.run)};
    // All a block can take, the magic behind it and a byte more.
    const uint64_t reach = at_ + maxBlockBits(level_) + kMagicBits + 8;
    while (rawBits() < reach && readMore()) {
    }
    const uint64_t last = std::min(rawBits(), reach);
    // The cuts after the failed piece's end: those of the jobs behind it, then those not yet
    // made jobs.
    std::vector<Cut> ends;
    {
        std::lock_guard lock(mutex_);
        for (const auto& job : jobs_) {
            if (job->end <= failed.end) continue;
            for (size_t i = 1; i < job->blocks.size(); ++i)
                ends.push_back({job->blocks[i], false});
            ends.push_back({job->end, job->endsStream});
        }
    }
    ends.insert(ends.end(), cuts_.begin(), cuts_.end());

    // The block as a stream of its own, its bits copied as they are given: its room is made
    // first, so that libbz2's pointer into it stays valid.
    BitString stream = headerFor(last - at_);
    uint64_t copied = at_;
    Bzip2Stream bz(memory_);
    if (bz.init() != BZ_OK)
        return {false,
                bz.init() == BZ_MEM_ERROR ? arc::Outcome::OutOfMemory : arc::Outcome::BrokenData};
    bz.s.next_in = reinterpret_cast<char*>(stream.bytes.data());
    size_t given = 0;
    bool begun = false; // the block's output has begun: its coded bits are all read
    // Gives libbz2 the stream's bits up to `bit` (whole bytes of the stream, or to `last`) and
    // sends on what it gives; the outcome when it fails.
    const auto decodeTo = [&](uint64_t bit) -> std::optional<arc::Outcome> {
        const uint64_t to = std::min(last, at_ + (bit - at_ + 7) / 8 * 8);
        if (to > copied) {
            stream.appendBits(raw_.data(), rawLength_, copied - rawBase_ * 8, to - copied);
            copied = to;
        }
        bz.s.avail_in += static_cast<unsigned>(stream.bytes.size() - given);
        given = stream.bytes.size();
        for (;;) {
            bz.s.next_out = reinterpret_cast<char*>(piece_.get());
            bz.s.avail_out = kPiece;
            const int ret = BZ2_bzDecompress(&bz.s);
            const size_t produced = kPiece - bz.s.avail_out;
            begun = begun || produced > 0;
            if (!output_.put(piece_.get(), produced)) return arc::Outcome::MemberCrc;
            if (ret == BZ_MEM_ERROR) return arc::Outcome::OutOfMemory;
            if (ret != BZ_OK) return arc::Outcome::BrokenData;
            if (produced == 0) return std::nullopt;
        }
    };
    for (const Cut& cut : ends) {
        if (cut.bit - at_ > maxBlockBits(level_) || cut.bit + kMagicBits + 8 > last) break;
        if (const auto outcome = decodeTo(cut.bit)) return {false, *outcome};
        if (!begun) continue;
        // The block ended here: libbz2 must find the magic there too (a byte more, so that a
        // block that ended just before the cut finds the bits it reads as a magic).
        if (const auto outcome = decodeTo(cut.bit + kMagicBits + 8)) return {false, *outcome};
        combinedCrc_ = combine(combinedCrc_, blockCrc(at_));
        dropBefore(cut.bit, 1);
        if (cut.end) return {false, finish(cut.bit)};
        return {true, arc::Outcome::Ok};
    }
    // No cut within a block's length ends it, nothing of it having come out yet.
    return {false, tail()};
}

// The stream's end magic at `endMagic`: the combined CRC behind it must be the blocks', and the
// member's bytes must end with it.
arc::Outcome BlockDecoder::finish(uint64_t endMagic) {
    const uint64_t crcAt = endMagic + kMagicBits;
    while (crcAt + 32 > rawBits()) {
        if (!readMore()) return endedEarly(in_);
    }
    if (bitsAt(crcAt, 32) != combinedCrc_) return arc::Outcome::BrokenData;
    const uint64_t used = (crcAt + 32 + 7) / 8;
    return endedAt(in_, rawBase_ + rawLength_ - used);
}

// No magic follows the block at at_ (or none within a block's length): libbz2 decodes the rest
// as it is, and fails where the serial decoder would.
arc::Outcome BlockDecoder::tail() {
    const uint64_t end = std::min(rawBits(), at_ + maxBlockBits(level_));
    bool fits = true;
    const Run run = runStream(memory_, streamOf(at_, end, std::nullopt), piece_.get(),
                              [&](const uint8_t* d, size_t n) {
                                  fits = output_.put(d, n);
                                  return fits;
                              });
    if (!fits) return arc::Outcome::MemberCrc;
    if (run.ret == BZ_MEM_ERROR) return arc::Outcome::OutOfMemory;
    if (run.ret == BZ_OK) return endedEarly(in_);
    return arc::Outcome::BrokenData;
}

arc::Outcome BlockDecoder::run() {
    // The header, checked byte by byte as libbz2 checks it.
    uint8_t header[4];
    const size_t got = in_.read(header, sizeof header);
    const char expected[] = "BZh";
    for (size_t i = 0; i < sizeof header; ++i) {
        if (i == got) return endedEarly(in_);
        const bool sound = i < 3 ? header[i] == expected[i] : header[i] >= '1' && header[i] <= '9';
        if (!sound) return arc::Outcome::BrokenData;
    }
    level_ = header[3] - '0';
    rawBase_ = scanned_ = sizeof header;
    inputDone_ = in_.remaining() == 0;
    raw_.assign(8, 0);

    // A stream without blocks: its end magic right behind the header.
    while (rawBits() < kHeaderBits + kMagicBits && readMore()) {
    }
    if (rawBits() >= kHeaderBits + kMagicBits && bitsAt(kHeaderBits, kMagicBits) == kEndMagic)
        return finish(kHeaderBits);
    threads_.grow(1);
    grownTo_ = 1;

    for (;;) {
        // Each block at the head asks anew how many may be at work: threads others gave back
        // are taken up, and given back when others want them.
        askThreads();
        // Keep the workers supplied: two pieces a thread, one decoding, one decoded or waiting,
        // so a slow block at the head leaves no thread idle for long.
        for (;;) {
            size_t jobs, inFlight;
            {
                std::lock_guard lock(mutex_);
                jobs = jobs_.size();
                inFlight = 2 * size_t{allowed_};
            }
            if (jobs >= inFlight) break;
            // A run waits for the cuts of all its blocks, unless the stream has no more.
            if (!cuts_.empty() && (cuts_.size() >= runBlocks_ || inputDone_)) {
                makeJob(runBlocks_);
            } else if (!readMore()) {
                break;
            }
        }
        std::shared_ptr<Job> head;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) break;
            head = jobs_.front();
        }
        awaitHead(*head);
        if (head->run.ret != BZ_STREAM_END && head->blocks.size() > 1) {
            split();
            continue;
        }
        const Step step = head->run.ret == BZ_STREAM_END ? commit(*head) : join(*head);
        if (!step.goOn) return step.outcome;
    }
    // The last cut is behind: the stream goes on from at_ with no magic.
    return tail();
}

} // namespace

uint64_t bzip2BlocksMemory(unsigned threads) {
    // Each worker: its decoder and a block's output kept; two pieces a thread in flight, each a
    // block's compressed data; the calling thread's own decoder and libbz2, a block joined and
    // the data read.
    const uint64_t block = maxBlockBits(9) / 8;
    return threads * (kBzip2DecoderMemory + kOutputKept + 2 * block) + kBzip2DecoderMemory +
           kBzip2StateMemory + block + 3 * kReadSize;
}

arc::Outcome decodeBzip2Blocks(arc::InputStream& in, const MemberInfo& member,
                               arc::PieceThreads& threads, arc::Sink& out) {
    BlockDecoder decoder(in, member, threads, out);
    try {
        return decoder.run();
    } catch (const std::bad_alloc&) {
        return arc::Outcome::OutOfMemory;
    }
}

} // namespace unzip
