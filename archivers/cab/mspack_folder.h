#pragma once
// LZX and Quantum folders, decoded by libmspack. Its public interface decodes the files of a
// cabinet it opens itself, so each folder is handed to it as a cabinet of one folder and one
// file as long as the folder, made up as it reads: a header of our own, then the folder's blocks
// with their checksums already checked by us (libmspack is told there are none), read from the
// cabinets of the set through our sources. Its output goes to the folder's file progress, so
// nothing is written anywhere; its messages are dropped.

#include "archivers/cab/cab_blocks.h"
#include "archivers/cab/file_progress.h"

#include <memory>

namespace cab {

class MspackDecoder {
  public:
    MspackDecoder();
    ~MspackDecoder();
    MspackDecoder(const MspackDecoder&) = delete;
    MspackDecoder& operator=(const MspackDecoder&) = delete;

    // Decodes the folder `folder` of `span`, `length` bytes in all (its blocks' sum).
    arc::Outcome decode(const Span& span, const std::vector<arc::ByteSource*>& sources,
                        uint16_t folder, uint64_t length, FileProgress& progress);

  private:
    struct System;
    std::unique_ptr<System> system_;
};

} // namespace cab
