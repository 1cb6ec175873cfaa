#include "archivers/unzip/xz_blocks.h"

#include "archivers/common/piece_threads.h"
#include "archivers/unzip/decoders.h"
#include "archivers/unzip/workspace.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <lzma.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace unzip {

namespace {

// The member's bytes as the calling thread reads them: what work.input() holds, then the rest.
class Reader {
  public:
    Reader(arc::InputStream& in, uint8_t* buffer, size_t read)
        : in_(in), buffer_(buffer), len_(read) {}
    arc::InputStream& in() { return in_; }
    const uint8_t* next() const { return buffer_ + pos_; }
    size_t held() const { return len_ - pos_; }
    void consume(size_t n) { pos_ += n; }
    // Reads on when all it held is consumed: false at the end of the member or on a read error.
    bool refill() {
        if (held() > 0) return true;
        pos_ = 0;
        len_ = in_.remaining() > 0 ? in_.read(buffer_, kBufferSize) : 0;
        return len_ > 0;
    }
    // The bytes left: held and not yet read.
    uint64_t left() const { return held() + in_.remaining(); }
    // Copies the next `n` bytes to `dst`; fewer only at the end or on a read error.
    size_t take(uint8_t* dst, size_t n) {
        const size_t first = std::min(n, held());
        std::memcpy(dst, next(), first);
        consume(first);
        return first + (n > first ? in_.read(dst + first, n - first) : 0);
    }

  private:
    arc::InputStream& in_;
    uint8_t* buffer_;
    size_t pos_ = 0;
    size_t len_;
};

// A block handed to a worker: its header and the rest of its bytes in, its output and liblzma's
// answer out.
struct Job {
    std::vector<uint8_t> header;
    std::vector<uint8_t> data; // compressed data, padding and check
    lzma_check check = LZMA_CHECK_NONE;
    lzma_vli unpadded = 0;
    lzma_vli uncompressed = 0;
    uint64_t memory = 0; // what it holds while in flight
    std::unique_ptr<uint8_t[]> output;
    size_t produced = 0; // so far: the output before it may go out while the rest is decoded
    lzma_ret ret = LZMA_OK;
    bool done = false;
};

// A block's header decoded: `filters` hold what liblzma allocated until free().
struct Header {
    lzma_block block{};
    lzma_filter filters[LZMA_FILTERS_MAX + 1];
    bool decoded = false;
    ~Header() { free(); }
    lzma_ret decode(const uint8_t* bytes, size_t size, lzma_check check) {
        block.version = 1;
        block.check = check;
        block.header_size = static_cast<uint32_t>(size);
        block.filters = filters;
        const lzma_ret ret = lzma_block_header_decode(&block, nullptr, bytes);
        decoded = ret == LZMA_OK;
        return ret;
    }
    void free() {
        if (decoded) lzma_filters_free(filters, nullptr);
        decoded = false;
    }
};

class BlockDecoder {
  public:
    BlockDecoder(arc::InputStream& in, const MemberInfo& member, Workspace& work, arc::Sink& out,
                 size_t read, arc::PieceThreads& threads, uint64_t memory)
        : reader_(in, work.input(), read), work_(work), output_(out, member.size),
          threads_(threads), memory_(memory) {}
    ~BlockDecoder() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wanted_.notify_all();
        for (std::thread& t : workers_)
            t.join();
        if (hash_) lzma_index_hash_end(hash_, nullptr);
    }
    BlockDecoder(const BlockDecoder&) = delete;
    BlockDecoder& operator=(const BlockDecoder&) = delete;

    arc::Outcome decode();

  private:
    arc::Outcome blocks();
    arc::Outcome index();
    // Gives out the oldest block in flight, waiting for it; Ok, or the outcome it ends in.
    arc::Outcome giveOut();
    arc::Outcome drain();
    bool headDone() {
        if (inFlight_.empty()) return false;
        std::lock_guard lock(mutex_);
        return inFlight_.front()->done;
    }
    // Decodes on this thread the block whose header is `header`, fed `prefix` first, then the
    // reader's bytes.
    arc::Outcome decodeHere(Header& header, const uint8_t* prefix, size_t prefixSize);
    arc::Outcome entered(lzma_vli unpadded, lzma_vli uncompressed) {
        return lzma_index_hash_append(hash_, unpadded, uncompressed) == LZMA_OK
                   ? arc::Outcome::Ok
                   : arc::Outcome::BrokenData;
    }
    // Asks how many blocks may be at work, with work for `wanted`, and starts workers for them.
    void ask(unsigned wanted);
    // Hands the block to the workers, or with one allowed decodes it here.
    void hand(std::unique_ptr<Job> job);
    void work();
    void decodeJob(Job& job);
    // Decodes `job` as one of the blocks at work, counted; called and returns with the lock held.
    void decodeAtWork(Job& job, std::unique_lock<std::mutex>& lock);

    Reader reader_;
    Workspace& work_;
    Output output_;
    arc::PieceThreads& threads_;
    uint64_t memory_;
    lzma_stream_flags flags_{};
    lzma_index_hash* hash_ = nullptr;

    std::deque<std::unique_ptr<Job>> inFlight_; // in stream order; the calling thread's only
    uint64_t inFlightMemory_ = 0;
    std::mutex mutex_;
    std::condition_variable wanted_; // a job queued, or stopping
    std::condition_variable finished_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    unsigned allowed_ = 1; // blocks at work, as last answered
    unsigned atWork_ = 0;
    unsigned grown_ = 1; // the blocks at work memory is held for
    std::vector<std::thread> workers_;
};

// On a fresh decoder, so that a worker keeps no dictionary between blocks beyond what the blocks in
// flight are counted for; the output is told in pieces, so that the block at the head goes out
// as it is decoded.
void BlockDecoder::decodeJob(Job& job) {
    constexpr size_t kPiece = 1 << 20;
    lzma_stream strm = LZMA_STREAM_INIT;
    Header header;
    lzma_ret ret = header.decode(job.header.data(), job.header.size(), job.check);
    if (ret == LZMA_OK) ret = lzma_block_decoder(&strm, &header.block);
    header.free();
    if (ret == LZMA_OK) {
        strm.next_in = job.data.data();
        strm.avail_in = job.data.size();
        strm.next_out = job.output.get();
        do {
            const size_t produced = static_cast<size_t>(strm.next_out - job.output.get());
            strm.avail_out = std::min<size_t>(kPiece, job.uncompressed - produced);
            ret = lzma_code(&strm, LZMA_RUN);
            {
                std::lock_guard lock(mutex_);
                job.produced = strm.next_out - job.output.get();
            }
            finished_.notify_all();
        } while (ret == LZMA_OK);
    }
    lzma_end(&strm);
    std::lock_guard lock(mutex_);
    job.ret = ret;
}

void BlockDecoder::decodeAtWork(Job& job, std::unique_lock<std::mutex>& lock) {
    ++atWork_;
    threads_.begun();
    lock.unlock();
    decodeJob(job);
    lock.lock();
    threads_.ended();
    --atWork_;
    job.done = true;
    finished_.notify_all();
}

void BlockDecoder::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wanted_.wait(lock, [&] { return stopping_ || (!queue_.empty() && atWork_ < allowed_); });
        if (stopping_) break;
        Job* job = queue_.front();
        queue_.pop_front();
        decodeAtWork(*job, lock);
        wanted_.notify_one(); // a block fewer at work: another may start
    }
}

void BlockDecoder::ask(unsigned wanted) {
    // More blocks at work than memory is held and workers run for wait for both.
    const auto allow = [&](unsigned answer) {
        const auto workers = static_cast<unsigned>(workers_.size());
        allowed_ = std::max(1u, std::min({answer, grown_, workers}));
        return allowed_ == answer;
    };
    unsigned answer;
    bool all;
    {
        std::lock_guard lock(mutex_);
        answer = std::max(1u, threads_.allowed(wanted));
        all = allow(answer);
    }
    if (!all) {
        if (answer > grown_) {
            std::lock_guard lock(mutex_); // told under the lock, as blocks begin
            threads_.grow(answer);
            grown_ = answer;
        }
        try {
            while (workers_.size() < answer)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // As many as the system gives; with none, the blocks are decoded here.
        }
        std::lock_guard lock(mutex_);
        allow(answer);
    }
    wanted_.notify_all();
}

void BlockDecoder::hand(std::unique_ptr<Job> job) {
    inFlightMemory_ += job->memory;
    std::unique_lock lock(mutex_);
    if (workers_.empty() || allowed_ == 1) {
        // This thread's block, once no more are at work than allowed.
        finished_.wait(lock, [&] { return atWork_ < allowed_; });
        decodeAtWork(*job, lock);
        lock.unlock();
        wanted_.notify_one();
    } else {
        queue_.push_back(job.get());
        lock.unlock();
        wanted_.notify_one();
    }
    inFlight_.push_back(std::move(job));
}

arc::Outcome BlockDecoder::giveOut() {
    Job& job = *inFlight_.front();
    size_t given = 0;
    for (bool done = false; !done;) {
        size_t ready;
        {
            std::unique_lock lock(mutex_);
            finished_.wait(lock, [&] { return job.done || job.produced > given; });
            done = job.done;
            ready = job.produced;
        }
        // (A block left at work here stays in flight: the workers are stopped before it goes.)
        if (!output_.put(job.output.get() + given, ready - given)) return arc::Outcome::MemberCrc;
        given = ready;
    }
    const std::unique_ptr<Job> taken = std::move(inFlight_.front());
    inFlight_.pop_front();
    inFlightMemory_ -= job.memory;
    if (job.ret != LZMA_STREAM_END) return lzmaOutcome(job.ret);
    return entered(job.unpadded, job.uncompressed);
}

arc::Outcome BlockDecoder::drain() {
    while (!inFlight_.empty()) {
        const arc::Outcome outcome = giveOut();
        if (outcome != arc::Outcome::Ok) return outcome;
    }
    return arc::Outcome::Ok;
}

arc::Outcome BlockDecoder::decodeHere(Header& header, const uint8_t* prefix, size_t prefixSize) {
    lzma_stream& strm = work_.lzma();
    const lzma_ret init = lzma_block_decoder(&strm, &header.block);
    if (init != LZMA_OK) return lzmaOutcome(init);
    strm.next_in = prefix;
    strm.avail_in = prefixSize;
    bool fromReader = false;
    for (;;) {
        if (strm.avail_in == 0) {
            if (reader_.held() == 0 && reader_.in().remaining() > 0 && !reader_.refill())
                return endedEarly(reader_.in());
            strm.next_in = reader_.next();
            strm.avail_in = reader_.held();
            fromReader = true;
        }
        const lzma_action action = reader_.in().remaining() == 0 ? LZMA_FINISH : LZMA_RUN;
        strm.next_out = work_.output();
        strm.avail_out = kBufferSize;
        const size_t before = strm.avail_in;
        const lzma_ret ret = lzma_code(&strm, action);
        if (fromReader) {
            reader_.consume(before - strm.avail_in);
            strm.next_in = reader_.next();
        }
        if (!output_.put(work_.output(), kBufferSize - strm.avail_out))
            return arc::Outcome::MemberCrc;
        if (ret == LZMA_STREAM_END)
            return entered(lzma_block_unpadded_size(&header.block), header.block.uncompressed_size);
        if (ret != LZMA_OK)
            return ret == LZMA_BUF_ERROR ? endedEarly(reader_.in()) : lzmaOutcome(ret);
    }
}

arc::Outcome BlockDecoder::decode() {
    threads_.grow(1);
    uint8_t bytes[LZMA_STREAM_HEADER_SIZE];
    if (reader_.take(bytes, sizeof bytes) != sizeof bytes) return endedEarly(reader_.in());
    if (lzma_stream_header_decode(&flags_, bytes) != LZMA_OK) return arc::Outcome::BrokenData;
    hash_ = lzma_index_hash_init(nullptr, nullptr);
    if (!hash_) return arc::Outcome::OutOfMemory;
    const arc::Outcome outcome = blocks();
    if (outcome != arc::Outcome::Ok) return outcome;
    return index();
}

arc::Outcome BlockDecoder::blocks() {
    for (;;) {
        if (!reader_.refill()) {
            const arc::Outcome outcome = drain();
            return outcome != arc::Outcome::Ok ? outcome : endedEarly(reader_.in());
        }
        if (*reader_.next() == 0) return drain(); // the index
        auto job = std::make_unique<Job>();
        job->header.resize(lzma_block_header_size_decode(*reader_.next()));
        if (reader_.take(job->header.data(), job->header.size()) != job->header.size()) {
            const arc::Outcome outcome = drain();
            return outcome != arc::Outcome::Ok ? outcome : endedEarly(reader_.in());
        }
        Header header;
        lzma_ret ret = header.decode(job->header.data(), job->header.size(), flags_.check);
        const uint64_t filters = ret == LZMA_OK ? lzma_raw_decoder_memusage(header.filters) : 0;
        if (ret == LZMA_OK && filters == UINT64_MAX) ret = LZMA_OPTIONS_ERROR;
        if (ret == LZMA_OK && filters > kLzmaMemoryLimit) ret = LZMA_MEMLIMIT_ERROR;
        if (ret != LZMA_OK) {
            const arc::Outcome outcome = drain();
            return outcome != arc::Outcome::Ok ? outcome : lzmaOutcome(ret);
        }
        const lzma_block& block = header.block;
        const lzma_vli total =
            block.compressed_size != LZMA_VLI_UNKNOWN && block.uncompressed_size != LZMA_VLI_UNKNOWN
                ? lzma_block_total_size(&block)
                : 0;
        const uint64_t rest = total > block.header_size ? total - block.header_size : 0;
        const bool fits = rest > 0 && rest <= memory_ && block.uncompressed_size <= memory_ &&
                          filters + rest + block.uncompressed_size <= memory_;
        // Here: no sizes, more than all the memory, too small, or bytes that end inside it.
        if (!fits || block.uncompressed_size < kXzThreadedBlock || rest > reader_.left()) {
            const arc::Outcome outcome = drain();
            if (outcome != arc::Outcome::Ok) return outcome;
            work_.holdMemory(filters);
            const arc::Outcome here = decodeHere(header, nullptr, 0);
            if (here != arc::Outcome::Ok) return here;
            continue;
        }
        const uint64_t memory = filters + rest + block.uncompressed_size;
        ask(static_cast<unsigned>(std::min<uint64_t>(reader_.left() / rest + inFlight_.size() + 1,
                                                     arc::ThreadBudget::kMaxThreads)));
        while (!inFlight_.empty() &&
               (inFlightMemory_ + memory > memory_ || inFlight_.size() >= 2 * size_t{grown_})) {
            const arc::Outcome outcome = giveOut();
            if (outcome != arc::Outcome::Ok) return outcome;
        }
        job->data.resize(rest);
        const size_t got = reader_.take(job->data.data(), rest);
        if (got != rest) { // a read error: what came is decoded as the serial decoder would
            const arc::Outcome outcome = drain();
            if (outcome != arc::Outcome::Ok) return outcome;
            work_.holdMemory(filters);
            const arc::Outcome here = decodeHere(header, job->data.data(), got);
            return here != arc::Outcome::Ok ? here : endedEarly(reader_.in());
        }
        job->check = flags_.check;
        job->unpadded = lzma_block_unpadded_size(&block);
        job->uncompressed = block.uncompressed_size;
        job->memory = memory;
        job->output = std::make_unique_for_overwrite<uint8_t[]>(block.uncompressed_size);
        hand(std::move(job));
        // Whatever is done at the head goes out now, so the output keeps flowing.
        while (headDone()) {
            const arc::Outcome outcome = giveOut();
            if (outcome != arc::Outcome::Ok) return outcome;
        }
    }
}

arc::Outcome BlockDecoder::index() {
    for (;;) {
        if (!reader_.refill()) return endedEarly(reader_.in());
        size_t pos = 0;
        const lzma_ret ret = lzma_index_hash_decode(hash_, reader_.next(), &pos, reader_.held());
        reader_.consume(pos);
        if (ret == LZMA_STREAM_END) break;
        if (ret != LZMA_OK) return lzmaOutcome(ret);
    }
    uint8_t bytes[LZMA_STREAM_HEADER_SIZE];
    if (reader_.take(bytes, sizeof bytes) != sizeof bytes) return endedEarly(reader_.in());
    lzma_stream_flags footer;
    if (lzma_stream_footer_decode(&footer, bytes) != LZMA_OK ||
        lzma_index_hash_size(hash_) != footer.backward_size ||
        lzma_stream_flags_compare(&flags_, &footer) != LZMA_OK)
        return arc::Outcome::BrokenData;
    return endedAt(reader_.in(), reader_.held());
}

} // namespace

arc::Outcome lzmaOutcome(lzma_ret ret) {
    return ret == LZMA_MEM_ERROR || ret == LZMA_MEMLIMIT_ERROR ? arc::Outcome::OutOfMemory
                                                               : arc::Outcome::BrokenData;
}

arc::Outcome decodeXzBlocks(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                            arc::Sink& out, size_t read, arc::PieceThreads& threads,
                            uint64_t memory) {
    BlockDecoder decoder(in, member, work, out, read, threads, memory);
    return decoder.decode();
}

} // namespace unzip
