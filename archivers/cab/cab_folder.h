#pragma once
// A folder of the tested cabinet, ready to be decoded: its pieces over the set, its lengths and
// the cabinet's files that lie in it; and what one thread keeps to decode folders.

#include "archivers/cab/cab_blocks.h"
#include "archivers/cab/mspack_folder.h"
#include "archivers/cab/mszip.h"

#include <memory>
#include <vector>

namespace cab {

struct FolderPlan {
    uint16_t folder = 0; // in the tested cabinet
    Span span;
    FolderLength length;
    std::vector<const File*> files; // in the order their ends come
    Method method() const { return span.front().part->cab.folders[span.front().folder].method(); }
};

// Makes the plan of each folder of the set's main cabinet, loading the neighbours the folders
// need: every block header walked, every file inside its folder's stream, no two files
// overlapping (an entry listed twice for the same bytes aside).
arc::Outcome planFolders(CabinetSet& set, std::vector<FolderPlan>& plans);

class FolderTester {
  public:
    // Decodes the whole folder, every block's checksum checked where it has one.
    arc::Outcome test(const FolderPlan& plan);

  private:
    arc::Outcome decodeBlocks(const FolderPlan& plan, const std::vector<arc::ByteSource*>& sources,
                              FileProgress& progress);
    MszipDecoder mszip_;
    std::unique_ptr<MspackDecoder> mspack_;
    std::unique_ptr<uint8_t[]> block_;
};

} // namespace cab
