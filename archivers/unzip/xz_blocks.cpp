#include "archivers/unzip/xz_blocks.h"

#include "archivers/unzip/decoders.h"
#include "archivers/unzip/workspace.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <lzma.h>
#include <memory>
#include <mutex>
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
    size_t produced = 0;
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

// On a fresh decoder, so that a worker keeps no dictionary between blocks beyond what the blocks in
// flight are counted for.
void decodeJob(Job& job) {
    lzma_stream strm = LZMA_STREAM_INIT;
    Header header;
    lzma_ret ret = header.decode(job.header.data(), job.header.size(), job.check);
    if (ret == LZMA_OK) ret = lzma_block_decoder(&strm, &header.block);
    header.free();
    if (ret == LZMA_OK) {
        strm.next_in = job.data.data();
        strm.avail_in = job.data.size();
        strm.next_out = job.output.get();
        strm.avail_out = job.uncompressed;
        do {
            ret = lzma_code(&strm, LZMA_RUN);
        } while (ret == LZMA_OK);
        job.produced = job.uncompressed - strm.avail_out;
    }
    lzma_end(&strm);
    job.ret = ret;
}

class BlockDecoder {
  public:
    BlockDecoder(arc::InputStream& in, const MemberInfo& member, Workspace& work, arc::Sink& out,
                 size_t read, unsigned threads, uint64_t memory)
        : reader_(in, work.input(), read), work_(work), output_(out, member.size),
          threads_(std::max(1u, threads)), memory_(memory) {}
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
    void hand(std::unique_ptr<Job> job);
    void work();

    Reader reader_;
    Workspace& work_;
    Output output_;
    unsigned threads_;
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
    unsigned idle_ = 0;
    std::vector<std::thread> workers_;
};

void BlockDecoder::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wanted_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) break;
        Job* job = queue_.front();
        queue_.pop_front();
        lock.unlock();
        decodeJob(*job);
        lock.lock();
        job->done = true;
        finished_.notify_all();
    }
}

void BlockDecoder::hand(std::unique_ptr<Job> job) {
    inFlightMemory_ += job->memory;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job.get());
        if (queue_.size() > idle_ && workers_.size() < threads_)
            workers_.emplace_back([this] { work(); });
    }
    wanted_.notify_one();
    inFlight_.push_back(std::move(job));
}

arc::Outcome BlockDecoder::giveOut() {
    Job& job = *inFlight_.front();
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return job.done; });
    }
    const std::unique_ptr<Job> taken = std::move(inFlight_.front());
    inFlight_.pop_front();
    inFlightMemory_ -= job.memory;
    if (!output_.put(job.output.get(), job.produced)) return arc::Outcome::MemberCrc;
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
        while (!inFlight_.empty() &&
               (inFlightMemory_ + memory > memory_ || inFlight_.size() >= 2 * size_t{threads_})) {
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
                            arc::Sink& out, size_t read, unsigned threads, uint64_t memory) {
    BlockDecoder decoder(in, member, work, out, read, threads, memory);
    return decoder.decode();
}

} // namespace unzip
