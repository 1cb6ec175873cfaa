#pragma once
// A cabinet and the cabinets of its set that its folders need. A folder may begin in an earlier
// cabinet of the set and go on in later ones (files marked as continued say so); its stream is
// then the folder's pieces in all of them, in order. The neighbours are found beside the
// cabinet by the names its header gives, and each is checked to be the set's next (or previous)
// cabinet before its data is used.

#include "archivers/cab/cab_header.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace cab {

struct Part {
    std::unique_ptr<arc::ByteSource> src; // starts at the cabinet's first byte
    Cabinet cab;
    std::string name; // the file's name, for reasons
    Part* prev = nullptr;
    Part* next = nullptr;
    bool prevLoaded = false, nextLoaded = false;
};

// One folder's part in one cabinet.
struct Piece {
    const Part* part;
    uint16_t folder;
};
using Span = std::vector<Piece>;

class CabinetSet {
  public:
    // `src` holds the cabinet `cab` read from it; `name` is the file's.
    CabinetSet(std::unique_ptr<arc::ByteSource> src, Cabinet cab, std::string name);
    const Part& main() const { return *parts_.front(); }
    // The pieces of folder `folder` of the main cabinet, with the neighbours they come from
    // loaded and checked: ReadError (naming the file) when a cabinet of the set is missing.
    arc::Outcome span(uint16_t folder, Span& out);

  private:
    arc::Outcome neighbour(Part& from, bool next, Part*& out);
    std::deque<std::unique_ptr<Part>> parts_;
};

// The last component of a cabinet name as stored (it may carry a DOS path), so a neighbour is
// only ever looked for in the cabinet's own folder.
std::string storedFileName(const std::string& stored);

// Opens `name` in the folder of `path`: the name as it is, else the one entry of the folder
// whose name equals it in ASCII case (names from DOS are upper case, files copied to Linux are
// often not). Nothing when there is none.
std::unique_ptr<arc::ByteSource> openBeside(const std::string& path, const std::string& name);

} // namespace cab
