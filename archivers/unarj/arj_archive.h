#pragma once
// The walk over one ARJ archive: find the main header (behind a self-extractor stub if need be),
// then every member header up to the end marker, each checked in full.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/common/sfx_scan.h"
#include "archivers/unarj/arj_header.h"
#include <functional>

namespace arj {

// A member header and where its compressed bytes start; they are known to lie inside the file.
struct Member {
    Header header;
    uint64_t dataOffset = 0;
};

// How an ARJ archive starts, for the skeleton's search.
extern const arc::HeaderRule kArjLead;

// The file holds an ARJ archive: ARJ's own search (a header id, a basic header size of at most
// 2600, a matching CRC-32) finds a header within the scan limit.
bool holdsArchive(arc::ByteSource& src);

// Walks the archive and calls onMember for every member header, in order, until the end marker.
// Stops at the first failure, of the walk or of onMember, and returns it. NotArchive when no
// header is found, BrokenHeader when the first header found is not a main header.
arc::Outcome walkArchive(arc::ByteSource& src,
                         const std::function<arc::Outcome(const Member&)>& onMember);

} // namespace arj
