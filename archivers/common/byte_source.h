#pragma once
// Bytes of an archive, read at positions with bounded reads: a file or a block of memory.
// Nothing here allocates by a size the archive declares.

#include "archivers/common/outcome.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace arc {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads up to len bytes at offset; returns the count (0 at or past the end), or -1 on error.
    virtual int64_t readSome(uint64_t offset, void* dst, size_t len) = 0;
    // Reads exactly len bytes; false when they are not all there or on error.
    bool readAt(uint64_t offset, void* dst, size_t len);
    // Another reader of the same bytes, to be read on another thread while this one is: a
    // source keeps read state of its own and is used by one thread at a time.
    virtual std::unique_ptr<ByteSource> clone() const = 0;
    // The file the bytes are read from, as it was opened; empty for memory. An archive split
    // over several files finds its other parts beside it.
    virtual std::string path() const { return {}; }
};

// Opens a regular file for reading. A folder, a missing or unreadable file give CannotOpen.
std::unique_ptr<ByteSource> openFile(const char* path, Outcome& why);
// A view of memory the caller keeps alive (fuzz targets and tests).
std::unique_ptr<ByteSource> memorySource(const uint8_t* data, size_t size);
// A window [offset, offset + length) of another source, seen as starting at 0.
std::unique_ptr<ByteSource> subSource(ByteSource& base, uint64_t offset, uint64_t length);
// The same over a reader it keeps.
std::unique_ptr<ByteSource> subSource(std::unique_ptr<ByteSource> base, uint64_t offset,
                                      uint64_t length);

// A sequential reader over a range of a source, with a fixed buffer. The compressed data of one
// member is read through it. A member whose test no longer counts (memberAbandoned()) reads as a
// failed source, so its decoder stops at once.
class InputStream {
  public:
    InputStream(ByteSource& src, uint64_t offset, uint64_t length);
    // Returns the bytes read (fewer only at the end of the range or on error).
    size_t read(uint8_t* dst, size_t len);
    // The next byte, or -1 at the end of the range or on error.
    int get();
    uint64_t remaining() const { return remaining_; }
    bool failed() const { return failed_; } // a read error (not the end of the range)

  private:
    bool fill();
    ByteSource& src_;
    uint64_t pos_;
    uint64_t remaining_;
    bool failed_ = false;
    size_t bufPos_ = 0, bufLen_ = 0;
    uint8_t buf_[64 * 1024];
};

// Where decoded bytes go. It keeps nothing; a library checks length and CRC as they pass.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void put(const uint8_t* data, size_t len) = 0;
};

} // namespace arc
