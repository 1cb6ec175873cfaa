#pragma once
// A folder of the tested cabinet, ready to be decoded: its pieces over the set, its lengths and
// the cabinet's files that lie in it; and what one thread keeps to decode folders.

#include "archivers/cab/cab_blocks.h"
#include "archivers/cab/mspack_folder.h"
#include "archivers/cab/mszip.h"

#include <memory>
#include <string>
#include <vector>

namespace cab {

struct FolderPlan {
    uint16_t folder = 0; // in the tested cabinet
    Span span;
    std::vector<const File*> files; // in the order their ends come
    std::string methodText;         // its compression, as its files' records give it
    // Its entry in the folder table of the cabinet it begins in.
    const Folder& entry() const { return span.front().part->cab.folders[span.front().folder]; }
    Method method() const { return entry().method(); }
    // The bytes its data takes in the cabinets, as far as their tables tell, before its blocks
    // are walked: how much work it is.
    uint64_t storedEstimate() const;
};

// The plan of each folder of a cabinet with its files, its span not yet found.
std::vector<FolderPlan> filePlans(const Cabinet& cab);
// The plan's span over the set, loading and checking the neighbours the folder needs.
arc::Outcome spanFolder(CabinetSet& set, FolderPlan& plan);
// Makes the plan of each folder of the set's main cabinet, spans and all.
arc::Outcome planFolders(CabinetSet& set, std::vector<FolderPlan>& plans);

// Walks every block header of the folder, reading through `sources` (one for each piece of its
// span): its lengths, and every file inside its stream, no two overlapping (an entry listed
// twice for the same bytes aside).
arc::Outcome checkFolder(const FolderPlan& plan, const std::vector<arc::ByteSource*>& sources,
                         FolderLength& length);
// The same through the plan's own sources.
arc::Outcome checkFolder(const FolderPlan& plan);

class FolderTester {
  public:
    // Checks the folder as checkFolder does, then decodes it whole, every block's checksum
    // checked where it has one. The walk over its headers is part of its test, so that it runs
    // on the pool's threads with the decoding.
    arc::Outcome test(const FolderPlan& plan);

  private:
    arc::Outcome checkAndDecode(const FolderPlan& plan, FileProgress& progress);
    arc::Outcome decodeBlocks(const FolderPlan& plan, const std::vector<arc::ByteSource*>& sources,
                              FileProgress& progress);
    MszipDecoder mszip_;
    std::unique_ptr<MspackDecoder> mspack_;
    std::unique_ptr<uint8_t[]> block_;
};

} // namespace cab
