/*
 * Serves bytes by position from a file, from memory or from a window of another source, and lets
 * InputStream read a range of such a source in sequence. The factory functions choose the class,
 * and callers see only the ByteSource interface. One readSome() may give fewer bytes than asked,
 * so readAt() and InputStream::read() repeat it until they have enough or it gives nothing. Clones
 * of a file source share one descriptor, while the read-ahead block belongs to each reader.
 */
#include "archivers/common/byte_source.h"

#include "archivers/common/member_pool.h"
#include "archivers/common/report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arc {

// Short reads are joined until `len` is used up. On false, part of `dst` may already be written; a
// `len` of 0 succeeds without reading.
bool ByteSource::readAt(uint64_t offset, void* dst, size_t len) {
    auto* out = static_cast<uint8_t*>(dst);
    while (len > 0) {
        int64_t got = readSome(offset, out, len);
        if (got <= 0) return false;
        offset += static_cast<uint64_t>(got);
        out += got;
        len -= static_cast<size_t>(got);
    }
    return true;
}

namespace {

// An open file, closed once its last reader is gone.
struct FileHandle {
    explicit FileHandle(int fd) : fd(fd) {}
    ~FileHandle() { ::close(fd); }
    // A copy would close the same descriptor twice.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd;
};

class FileSource final : public ByteSource {
  public:
    FileSource(std::shared_ptr<const FileHandle> file, uint64_t size, std::string path)
        : file_(std::move(file)), size_(size), path_(std::move(path)) {}
    uint64_t size() const override { return size_; }
    std::string path() const override { return path_; }
    // Positioned reads of one descriptor do not disturb each other; each reader has its own
    // read-ahead block.
    std::unique_ptr<ByteSource> clone() const override {
        return std::make_unique<FileSource>(file_, size_, path_);
    }
    int64_t readSome(uint64_t offset, void* dst, size_t len) override {
        // Besides marking the end, this keeps `size_ - offset` below from wrapping around.
        if (offset >= size_) return 0;
        len = static_cast<size_t>(std::min<uint64_t>(len, size_ - offset));
        // A large read goes straight to the caller's memory and leaves the read-ahead block as it
        // was.
        if (len >= kReadAhead) return readFile(offset, dst, len);
        // Small reads (headers, the data of small members) come from one block read ahead, so
        // walking an archive of many small members costs a system call per block, not several
        // per member.
        if (offset < blockAt_ || offset - blockAt_ >= blockLen_) {
            if (!block_) block_ = std::make_unique_for_overwrite<uint8_t[]>(kReadAhead);
            const auto want = static_cast<size_t>(std::min<uint64_t>(kReadAhead, size_ - offset));
            const int64_t got = readFile(offset, block_.get(), want);
            if (got <= 0) return got;
            // The block begins at the offset asked for, not at a multiple of its size. After a
            // small read at 100 it covers 100 to 65635, so a read of 100 bytes at 65600 gets just
            // 36, and the caller must ask again for the rest.
            blockAt_ = offset;
            blockLen_ = static_cast<size_t>(got);
        }
        const size_t at = static_cast<size_t>(offset - blockAt_);
        const size_t n = std::min(len, blockLen_ - at);
        std::memcpy(dst, block_.get() + at, n);
        return static_cast<int64_t>(n);
    }

  private:
    static constexpr size_t kReadAhead = 64 * 1024;

    int64_t readFile(uint64_t offset, void* dst, size_t len) {
        for (;;) {
            ssize_t got = ::pread(file_->fd, dst, len, static_cast<off_t>(offset));
            if (got >= 0) return got;
            // A signal that interrupts the call is no read error, so the read is tried again.
            if (errno != EINTR) return -1;
        }
    }

    std::shared_ptr<const FileHandle> file_;
    uint64_t size_;
    std::string path_;
    std::unique_ptr<uint8_t[]> block_;
    uint64_t blockAt_ = 0;
    // Zero means no block is loaded, which makes the first small read miss at whatever offset.
    size_t blockLen_ = 0;
};

// Borrows the memory, and so do its clones: the bytes must outlive them all.
class MemorySource final : public ByteSource {
  public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    std::unique_ptr<ByteSource> clone() const override {
        return std::make_unique<MemorySource>(data_, size_);
    }
    int64_t readSome(uint64_t offset, void* dst, size_t len) override {
        if (offset >= size_) return 0;
        len = std::min<size_t>(len, size_ - static_cast<size_t>(offset));
        std::memcpy(dst, data_ + offset, len);
        return static_cast<int64_t>(len);
    }

  private:
    const uint8_t* data_;
    size_t size_;
};

class SubSource final : public ByteSource {
  public:
    // The window is cut to what the base has. Over a base of 100 bytes, offset 90 with length 50
    // gives 10 bytes, and offset 150 gives an empty window at 100. Subtracting the clamped offset
    // cannot wrap.
    SubSource(ByteSource& base, uint64_t offset, uint64_t length)
        : base_(base), offset_(std::min(offset, base.size())),
          length_(std::min(length, base.size() - offset_)) {}
    // A window over a reader of its own.
    SubSource(std::unique_ptr<ByteSource> owned, uint64_t offset, uint64_t length)
        : SubSource(*owned, offset, length) {
        // `base_` already refers to the reader itself, not to the pointer, so moving the ownership
        // in leaves it valid.
        owned_ = std::move(owned);
    }
    uint64_t size() const override { return length_; }
    std::string path() const override { return base_.path(); }
    std::unique_ptr<ByteSource> clone() const override {
        // The clone owns a clone of the base, so the two windows share no read state.
        return std::make_unique<SubSource>(base_.clone(), offset_, length_);
    }
    int64_t readSome(uint64_t offset, void* dst, size_t len) override {
        if (offset >= length_) return 0;
        len = static_cast<size_t>(std::min<uint64_t>(len, length_ - offset));
        return base_.readSome(offset_ + offset, dst, len);
    }

  private:
    std::unique_ptr<ByteSource> owned_;
    ByteSource& base_;
    uint64_t offset_;
    uint64_t length_;
};

} // namespace

std::unique_ptr<ByteSource> openFile(const char* path, Outcome& why) {
    // Set ahead of the checks, so each early return leaves it right; only a regular file that
    // opened turns it to Ok.
    why = Outcome::CannotOpen;
    if (path == nullptr || *path == '\0') {
        fail(Outcome::CannotOpen, arc::Reason::NoFileNamed);
        return nullptr;
    }
    // Without blocking: opening a FIFO (or a link to one) would wait for a writer for ever.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        fail(Outcome::CannotOpen, arc::Reason::OpenFailed, {std::strerror(errno)});
        return nullptr;
    }
    struct stat st {};
    // Only regular files are archives: a folder, a device or a pipe cannot be read at positions.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(Outcome::CannotOpen, arc::Reason::NotRegularFile);
        return nullptr;
    }
    why = Outcome::Ok;
    return std::make_unique<FileSource>(std::make_shared<const FileHandle>(fd),
                                        static_cast<uint64_t>(st.st_size), path);
}

std::unique_ptr<ByteSource> memorySource(const uint8_t* data, size_t size) {
    return std::make_unique<MemorySource>(data, size);
}

std::unique_ptr<ByteSource> subSource(ByteSource& base, uint64_t offset, uint64_t length) {
    return std::make_unique<SubSource>(base, offset, length);
}

std::unique_ptr<ByteSource> subSource(std::unique_ptr<ByteSource> base, uint64_t offset,
                                      uint64_t length) {
    return std::make_unique<SubSource>(std::move(base), offset, length);
}

// The range is not checked against the source here; one that reaches past the end shows up as a
// failed read later.
InputStream::InputStream(ByteSource& src, uint64_t offset, uint64_t length)
    : src_(src), pos_(offset), remaining_(length) {}

// Called only when the buffer is used up, as it overwrites it. False means the range is finished
// or the stream has failed, and failed() tells which.
bool InputStream::fill() {
    if (remaining_ == 0 || failed_) return false;
    if (memberAbandoned()) {
        failed_ = true;
        return false;
    }
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf_, remaining_));
    int64_t got = src_.readSome(pos_, buf_, want);
    if (got <= 0) {
        // A source that ends inside the range is as much a failure as a read error: the data
        // the archive promised is not there.
        failed_ = true;
        return false;
    }
    // `remaining_` is not lowered here: it counts bytes not yet handed out, including those
    // waiting in the buffer, whereas `pos_` is already past them.
    pos_ += static_cast<uint64_t>(got);
    bufPos_ = 0;
    bufLen_ = static_cast<size_t>(got);
    return true;
}

size_t InputStream::read(uint8_t* dst, size_t len) {
    size_t done = 0;
    while (done < len) {
        if (bufPos_ == bufLen_) {
            // Large reads bypass the buffer, so a decoder that asks for big blocks costs one copy.
            if (len - done >= sizeof buf_ && remaining_ > 0 && !failed_ && !memberAbandoned()) {
                // Buffered bytes are handed out before this point, so order is kept. With 10 bytes
                // buffered, a read of 100000 copies those, then asks the source for 99990
                // directly; if 65536 arrive, the last 34454 go through the buffer.
                size_t want = static_cast<size_t>(std::min<uint64_t>(len - done, remaining_));
                int64_t got = src_.readSome(pos_, dst + done, want);
                if (got <= 0) {
                    failed_ = true;
                    break;
                }
                pos_ += static_cast<uint64_t>(got);
                // These bytes skip the buffer, so position and remaining count move together.
                remaining_ -= static_cast<uint64_t>(got);
                done += static_cast<size_t>(got);
                continue;
            }
            if (!fill()) break;
        }
        size_t n = std::min(len - done, bufLen_ - bufPos_);
        std::memcpy(dst + done, buf_ + bufPos_, n);
        bufPos_ += n;
        remaining_ -= n;
        done += n;
    }
    return done;
}

int InputStream::get() {
    if (bufPos_ == bufLen_ && !fill()) return -1;
    // Reached only with a byte in the buffer, so the count cannot go below zero. The byte comes
    // back as 0 to 255, which keeps 0xFF apart from -1.
    --remaining_;
    return buf_[bufPos_++];
}

} // namespace arc
