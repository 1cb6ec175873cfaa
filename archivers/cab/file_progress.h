#pragma once
// The files of the tested cabinet that lie in one folder, followed as the folder is decoded: a
// file is sound once the stream has passed its end (a cabinet keeps no checksum of a file, only
// of the blocks that carry it), and the report names the file being decoded when a block fails.
// A folder's stream cannot be decoded past a fault, so when it fails the file being decoded and
// every file behind it are damaged; in a report of every member each is listed with the fault.

#include "archivers/cab/cab_header.h"
#include "archivers/common/outcome.h"

#include <string>
#include <vector>

namespace cab {

class FileProgress {
  public:
    // `files` in the order their ends come in the stream, of a folder compressed by `method`
    // (methodText()). Nothing is begun until start().
    FileProgress(std::vector<const File*> files, std::string method);
    // The folder's tables are sound: its stream is decoded from here on.
    void start();
    // The stream has been decoded up to `position`.
    void reached(uint64_t position);
    // The folder failed with `outcome`, before start() or while its stream was decoded: returns
    // the outcome, and in a report of every member lists each file not yet passed as damaged,
    // with the reason recorded for it.
    arc::Outcome failed(arc::Outcome outcome);

  private:
    void begin();
    std::vector<const File*> files_;
    std::string method_;
    size_t next_ = 0;
    bool begun_ = false; // files_[next_] is the member being tested
};

} // namespace cab
