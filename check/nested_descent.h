#pragma once
// The descent into archives inside an archive (settings key Nested_Depth above 0). While the
// library tests a top-level archive, it hands each member it decodes to the tap made here
// (archivers/common/member_tap.h). A member whose first bytes begin an archive of a format the
// run checks (as the format's own search takes a header at a file's start), or a program that may
// be a self-extractor, is kept as it is decoded: in memory up to kInMemoryBound, beyond that in an
// anonymous memory file (memfd), so nothing is written anywhere and nothing outlives the worker.
// Once the member is decoded and sound, the library of its format tests it from memory, on the
// threads its member had, with a tap of its own one level down; what it finds becomes the
// member's outcome in the outer test, so the first failure in archive order decides, as for any
// member, and an inner failure names its path (holds LZH: member "MAIN.EXE": ...).
//
// Bounded as a virus scanner is: levels (depth), bytes decoded inside the archives of one
// top-level archive, members looked into inside them, the size of one inner archive. A limit
// reached, an archive that holds itself, a member too large: what lies past it is not looked
// into, and the report warns of it (the member counts as skipped), never a pass without a word
// and never a failure of a sound archive.

#include "app/settings.h"
#include "check/archiver.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Bytes of one inner archive kept on the heap; a larger one goes to a memory file.
inline constexpr uint64_t kInMemoryBound = 16u << 20;

class NestedDescent {
  public:
    // For one top-level archive, with the settings' limits and the libraries that can look into
    // their members (Archiver::canTap) and are enabled.
    NestedDescent(const Settings& settings, const Archivers& archivers);
    ~NestedDescent();
    NestedDescent(const NestedDescent&) = delete;
    NestedDescent& operator=(const NestedDescent&) = delete;

    // The tap for the test of the top-level archive.
    const ArcMemberTap* tap() const;

    struct Level;
    struct Capture;

  private:
    friend struct NestedTap;
    bool usable(Format f) const;

    const Settings& settings_;
    const Archivers& archivers_;
    std::unique_ptr<Level> top_;
    std::atomic<uint64_t> bytes_{0};   // decoded inside the inner archives, and kept
    std::atomic<uint64_t> members_{0}; // members looked into inside them
};

// Where a test acts as a crash would: called with the descriptor once a kept inner archive has
// gone to a memory file. None in the program.
using MemoryFileHook = void (*)(int memfd);
void setMemoryFileHook(MemoryFileHook hook);

// Whether a check with these settings looks into archives inside archives.
inline bool nestingOn(const Settings& settings) {
    return settings.nested.depth > 0;
}
