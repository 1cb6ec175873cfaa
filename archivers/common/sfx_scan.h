#pragma once
// Where an archive starts in its file: at 0, or behind a self-extractor's program. The search is
// the same for every format; a format describes its headers with a HeaderRule.

#include "archivers/common/byte_source.h"
#include "archivers/common/chain_ends.h"
#include "archivers/common/outcome.h"
#include <functional>
#include <optional>

namespace arc {

inline constexpr uint64_t kSfxScanLimit = 1u << 20; // 1 MiB
// The bytes the checks of one search's candidates may read in all: far more than the headers of
// any program's text hold, far less than a file of headers inside headers would make them read.
inline constexpr uint64_t kSfxScanBudget = 64u << 20; // 64 MiB

// Tries the offsets 0 .. min(limit, size) - 1 in order. `hint` is a cheap test of the hintLen
// bytes at an offset; only where it passes is `isHeaderAt` asked to check the header there in full.
std::optional<uint64_t> findArchive(ByteSource& src, size_t hintLen,
                                    bool (*hint)(const uint8_t* bytes),
                                    const std::function<bool(uint64_t offset)>& isHeaderAt,
                                    uint64_t limit = kSfxScanLimit);

// What a format tells the search about the first header of its archives.
struct HeaderRule {
    size_t hintLen; // the bytes `looksLike` judges
    // A cheap look while scanning: a header could start here.
    bool (*looksLike)(const uint8_t* bytes);
    // The bytes at `offset` mean to start an archive, even where they are damaged: a file that
    // begins so, or a self-extractor whose program is followed by them, claims the format.
    bool (*claims)(ByteSource& src, uint64_t offset);
    // Checks the archive's first header at `offset` in full: Ok, or the damage (with its reason).
    Outcome (*check)(ByteSource& src, uint64_t offset);
    // Weaker signs of a header, believed right behind a program only when a sound header of the
    // format follows further on: then they are the archive's first header, damaged.
    bool (*mayStart)(ByteSource& src, uint64_t offset);
    // `check` for the search's candidates, where given: `chains` is one for all of them, and a
    // failure's reason may say less (a failure the search reports is checked again by `check`).
    Outcome (*checkCandidate)(ByteSource& src, uint64_t offset, ChainEnds& chains) = nullptr;
};

struct ArchiveStart {
    // Ok: the archive starts at `offset`. NotArchive: the file makes no claim and holds no sound
    // header. Anything else: the file claims the format and its first header, at `offset`, fails.
    Outcome outcome = Outcome::NotArchive;
    uint64_t offset = 0;
    // The start was judged where the file claims it (at 0, or right behind the program), not
    // found by the scan.
    bool claimed = false;
};

// The one search for every format:
// - a file that is no program and claims a header at 0 is judged there, never searched past;
// - a program whose end its header tells and that is followed by a claimed header is judged
//   there;
// - otherwise the first sound header in the first MiB is the start, except where a header of the
//   format may start right behind the program, or a candidate after the end of the program fails
//   its check, before it, or zeros follow the program and then other data before it: that is
//   the damaged (or wiped) first header of the archive, not text of the program or padding.
// The candidates' checks read at most kSfxScanBudget bytes; past that the search gives up.
ArchiveStart findArchiveStart(ByteSource& src, const HeaderRule& rule);

} // namespace arc
