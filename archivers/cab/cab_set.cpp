/*
 * Joins the cabinets of a set so that a folder split over several can be read as one list of
 * pieces. span walks back and forth from the main cabinet only as far as the folder reaches;
 * neighbour opens each further cabinet beside the one that names it, checks it and links the two.
 * Loaded parts stay in parts_, the main one first, so later folders reuse them. The pieces of a
 * Span point to those parts and must not outlive the set.
 */
#include "archivers/cab/cab_set.h"

#include <algorithm>
#include <dirent.h>
#include <strings.h>

namespace cab {

namespace {

using arc::fail;
using arc::Outcome;
using arc::Reason;

// "a/b.cab" gives "a", "b.cab" gives "." and "/b.cab" gives "/".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The entry of `folder` named `name` in any ASCII case; the first in byte order when there are
// several, so the same folder always gives the same file.
std::string caseFolded(const std::string& folder, const std::string& name) {
    // A directory that cannot be opened counts as one without a match.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0 &&
            (found.empty() || std::string(entry->d_name) < found))
            found = entry->d_name;
    }
    ::closedir(dir);
    return found;
}

} // namespace

// Keeps what follows the last separator, so the file is looked for beside the cabinet:
// "C:\disks\two.cab" gives "two.cab". A name ending in a separator gives an empty string, which
// openBeside refuses.
std::string storedFileName(const std::string& stored) {
    const size_t cut = stored.find_last_of("\\/:");
    return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

std::unique_ptr<arc::ByteSource> openBeside(const std::string& path, const std::string& name) {
    if (path.empty() || name.empty() || name == "." || name == "..") return nullptr;
    const std::string folder = folderOf(path);
    arc::Outcome why;
    arc::ReasonKeeper keeper; // a file that is not there is the caller's to explain
    // The exact spelling is tried first; the directory is searched only when that fails.
    if (auto src = arc::openFile((folder + "/" + name).c_str(), why)) return src;
    const std::string folded = caseFolded(folder, name);
    if (folded.empty()) return nullptr;
    return arc::openFile((folder + "/" + folded).c_str(), why);
}

CabinetSet::CabinetSet(std::unique_ptr<arc::ByteSource> src, Cabinet cab, std::string name) {
    auto part = std::make_unique<Part>();
    part->src = std::move(src);
    part->cab = std::move(cab);
    part->name = std::move(name);
    parts_.push_back(std::move(part));
}

// On failure neither `out` nor the links of `from` are set, so a later call tries the file again.
Outcome CabinetSet::neighbour(Part& from, bool next, Part*& out) {
    if ((next ? from.nextLoaded : from.prevLoaded)) {
        out = next ? from.next : from.prev;
        return Outcome::Ok;
    }
    const std::string& stored = next ? from.cab.nextName : from.cab.prevName;
    const std::string file = storedFileName(stored);
    const std::string shown = arc::displayName(file, arc::CodePage::ShiftJis);
    auto src = openBeside(from.src->path(), file);
    if (!src)
        return fail(Outcome::ReadError, next ? Reason::CabNextMissing : Reason::CabPrevMissing,
                    {from.name, shown});
    auto part = std::make_unique<Part>();
    // The file found, which may be spelt otherwise than the header spells it.
    const std::string found = src->path();
    part->name = arc::displayName(found.substr(found.rfind('/') + 1), arc::CodePage::UnixOrDos);
    // NotArchive is turned into BrokenHeader, since passed on it would say that the tested file
    // itself is no archive.
    if (Outcome read = readCabinet(*src, part->cab); read != Outcome::Ok)
        return fail(read == Outcome::NotArchive ? Outcome::BrokenHeader : read,
                    read == Outcome::NotArchive
                        ? (next ? Reason::CabNextNoCabinet : Reason::CabPrevNoCabinet)
                        : (next ? Reason::CabNextDamaged : Reason::CabPrevDamaged),
                    {shown});
    const Cabinet& near = part->cab;
    // An int, so that stepping back from index 0 gives -1 and forward from 65535 gives 65536,
    // which no 16-bit index equals. As each step must change the index by one, a walk in one
    // direction cannot loop.
    const int wantedIndex = from.cab.index + (next ? 1 : -1);
    if (near.setId != from.cab.setId || near.index != wantedIndex)
        return fail(Outcome::BrokenHeader, next ? Reason::CabNextOtherSet : Reason::CabPrevOtherSet,
                    {shown, near.index + 1u, near.setId, wantedIndex + 1, from.cab.setId});
    // Set and number are not enough: the neighbour's own files must continue towards this cabinet.
    if (next ? !near.continuesFromPrev() : !near.continuesToNext())
        return fail(Outcome::BrokenHeader,
                    next ? Reason::CabNextNotContinuing : Reason::CabPrevNotContinuing,
                    {shown, from.name});
    part->src = std::move(src);
    // The part is held by pointer, so its address stays valid when parts_ grows.
    Part* loaded = part.get();
    parts_.push_back(std::move(part));
    if (next) {
        from.next = loaded, from.nextLoaded = true;
        // Linked both ways, so that asking the new part for this neighbour does not open the file
        // again.
        loaded->prev = &from, loaded->prevLoaded = true;
    } else {
        from.prev = loaded, from.prevLoaded = true;
        loaded->next = &from, loaded->nextLoaded = true;
    }
    out = loaded;
    return Outcome::Ok;
}

// The pieces come in stream order, earliest cabinet first. After a failure `out` may hold some of
// them.
Outcome CabinetSet::span(uint16_t folder, Span& out) {
    out.clear();
    Part& main = *parts_.front();
    const uint16_t last = static_cast<uint16_t>(main.cab.folders.size() - 1);
    // Each step goes one cabinet further along the set, whose numbers are 16 bits.
    if (folder == 0 && main.cab.continuesFromPrev()) {
        for (Part* at = &main;;) {
            Part* prev = nullptr;
            if (Outcome found = neighbour(*at, false, prev); found != Outcome::Ok) return found;
            // Each step finds an earlier cabinet, so its piece goes to the front: from cabinet 3,
            // first 2 and then 1 are found, giving 1, 2. The shared folder is the last one there.
            out.insert(out.begin(),
                       Piece{prev, static_cast<uint16_t>(prev->cab.folders.size() - 1)});
            // With more than one folder, the last began in that cabinet. A single folder is also
            // the first and may reach further back.
            if (prev->cab.folders.size() > 1 || !prev->cab.continuesFromPrev()) break;
            at = prev;
        }
    }
    out.push_back(Piece{&main, folder});
    // Not an alternative to the walk back: a cabinet's only folder can continue in both
    // directions.
    if (folder == last && main.cab.continuesToNext()) {
        for (Part* at = &main;;) {
            Part* next = nullptr;
            if (Outcome found = neighbour(*at, true, next); found != Outcome::Ok) return found;
            out.push_back(Piece{next, 0});
            // The mirror case: the piece is folder 0, and it goes on further only if it is also
            // that cabinet's last.
            if (next->cab.folders.size() > 1 || !next->cab.continuesToNext()) break;
            at = next;
        }
    }
    return Outcome::Ok;
}

} // namespace cab
