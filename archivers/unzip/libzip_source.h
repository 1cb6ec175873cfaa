#pragma once
// The bridge between our byte sources and libzip: libzip reads the archive through a
// ByteSource, and a decoder reads one member's raw bytes through libzip as a ByteSource.

#include "archivers/common/byte_source.h"
#include <zip.h>

namespace unzip {

// A libzip source reading `src` (which must outlive it). Nullptr when libzip cannot make one.
zip_source_t* makeZipSource(arc::ByteSource& src, zip_error_t* error);

// A member's raw (still compressed) bytes, opened with zip_fopen_index(..., ZIP_FL_COMPRESSED).
// libzip reads them in order only, so this source answers only reads that continue where the
// last one ended, which is how an InputStream reads.
class MemberBytes final : public arc::ByteSource {
  public:
    MemberBytes(zip_file_t* file, uint64_t size) : file_(file), size_(size) {}
    uint64_t size() const override { return size_; }
    int64_t readSome(uint64_t offset, void* dst, size_t len) override;

  private:
    zip_file_t* file_;
    uint64_t size_;
    uint64_t pos_ = 0;
};

} // namespace unzip
