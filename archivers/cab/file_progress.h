#pragma once
// The files of the tested cabinet that lie in one folder, followed as the folder is decoded: a
// file is sound once the stream has passed its end (a cabinet keeps no checksum of a file, only
// of the blocks that carry it), and the report names the file being decoded when a block fails.

#include "archivers/cab/cab_header.h"

#include <vector>

namespace cab {

class FileProgress {
  public:
    // `files` in the order their ends come in the stream.
    explicit FileProgress(std::vector<const File*> files);
    // The stream has been decoded up to `position`.
    void reached(uint64_t position);

  private:
    void begin();
    std::vector<const File*> files_;
    size_t next_ = 0;
};

} // namespace cab
