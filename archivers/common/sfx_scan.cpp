#include "archivers/common/sfx_scan.h"

#include "archivers/common/program_end.h"
#include "archivers/common/report.h"

#include <algorithm>
#include <vector>

namespace arc {

std::optional<uint64_t> findArchive(ByteSource& src, size_t hintLen,
                                    bool (*hint)(const uint8_t* bytes),
                                    const std::function<bool(uint64_t offset)>& isHeaderAt,
                                    uint64_t limit) {
    const uint64_t size = src.size();
    if (hintLen == 0 || size < hintLen) return std::nullopt;
    const uint64_t end = std::min(limit, size - hintLen + 1); // offsets end .. are not tried

    // The file is read in windows that overlap by hintLen - 1 bytes, so a header that straddles
    // two windows is still seen whole.
    constexpr size_t kWindow = 64 * 1024;
    std::vector<uint8_t> window(kWindow + hintLen - 1);
    for (uint64_t base = 0; base < end; base += kWindow) {
        const size_t offsets = static_cast<size_t>(std::min<uint64_t>(kWindow, end - base));
        const size_t need = offsets + hintLen - 1;
        if (!src.readAt(base, window.data(), need)) return std::nullopt;
        for (size_t i = 0; i < offsets; ++i) {
            if (hint(window.data() + i) && isHeaderAt(base + i)) return base + i;
        }
    }
    return std::nullopt;
}

} // namespace arc

namespace arc {

ArchiveStart findArchiveStart(ByteSource& src, const HeaderRule& rule) {
    const std::optional<uint64_t> programSize = programEnd(src);
    const bool program = isProgram(src);
    std::optional<uint64_t> claimedAt;
    if (!program && rule.claims(src, 0)) {
        claimedAt = 0;
    } else if (programSize && *programSize < src.size() && rule.claims(src, *programSize)) {
        claimedAt = *programSize;
    }
    if (claimedAt) return {rule.check(src, *claimedAt), *claimedAt, true};

    // The first candidate after the program that fails, with the reason it failed for.
    std::optional<ArchiveStart> damaged;
    const auto sound = findArchive(src, rule.hintLen, rule.looksLike, [&](uint64_t offset) {
        if (damaged) return true; // the search is over: the archive's start is damaged
        ReasonKeeper keeper;
        const Outcome outcome = rule.check(src, offset);
        if (outcome == Outcome::Ok) return true;
        if (programSize && offset >= *programSize) {
            keeper.commit();
            damaged = ArchiveStart{outcome, offset, true};
            return true;
        }
        return false;
    });
    if (damaged) return *damaged;
    if (sound && programSize && *programSize < *sound && rule.mayStart(src, *programSize)) {
        const Outcome outcome = rule.check(src, *programSize);
        if (outcome != Outcome::Ok) return {outcome, *programSize, true};
    }
    if (sound) return {Outcome::Ok, *sound, false};
    return {fail(Outcome::NotArchive,
                 "no header of the format at the start of the file, behind a program, or as a "
                 "sound header in its first %llu bytes",
                 llu(kSfxScanLimit))};
}

} // namespace arc
