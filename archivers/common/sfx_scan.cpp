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

namespace {

// The file as the checks of a search's candidates read it: what they read is counted.
class CountedSource final : public ByteSource {
  public:
    explicit CountedSource(ByteSource& src) : src_(src) {}
    uint64_t size() const override { return src_.size(); }
    // Another thread's reads are not this search's.
    std::unique_ptr<ByteSource> clone() const override { return src_.clone(); }
    int64_t readSome(uint64_t offset, void* dst, size_t len) override {
        const int64_t got = src_.readSome(offset, dst, len);
        if (got > 0) read_ += static_cast<uint64_t>(got);
        return got;
    }
    uint64_t read() const { return read_; }

  private:
    ByteSource& src_;
    uint64_t read_ = 0;
};

// `len` zeros at `at`, then something other than zeros before `until`: a header wiped with
// zeros, its member's data behind it. Zeros alone up to `until` pad the program.
bool wipedBefore(ByteSource& src, uint64_t at, uint64_t until, size_t len) {
    uint8_t chunk[4096];
    for (uint64_t pos = at; pos < until;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, until - pos));
        if (!src.readAt(pos, chunk, n)) return false;
        for (size_t i = 0; i < n; ++i) {
            if (chunk[i] != 0) return pos + i >= at + len;
        }
        pos += n;
    }
    return false;
}

} // namespace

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

    // The first candidate after the program that fails.
    std::optional<uint64_t> damaged;
    CountedSource counted(src);
    ChainEnds chains;
    bool gaveUp = false;
    const auto sound = findArchive(src, rule.hintLen, rule.looksLike, [&](uint64_t offset) {
        if (damaged || gaveUp) return true; // the search is over
        if (counted.read() > kSfxScanBudget) {
            gaveUp = true;
            return true;
        }
        ReasonKeeper keeper;
        const Outcome outcome = rule.checkCandidate ? rule.checkCandidate(counted, offset, chains)
                                                    : rule.check(counted, offset);
        if (outcome == Outcome::Ok) return true;
        if (programSize && offset >= *programSize) {
            damaged = offset;
            return true;
        }
        return false;
    });
    // Checked again for the reason in full.
    if (damaged) return {rule.check(src, *damaged), *damaged, true};
    if (gaveUp)
        return {fail(Outcome::NotArchive, arc::Reason::SearchBudgetSpent, {kSfxScanBudget})};
    if (sound && programSize && *programSize < *sound &&
        (rule.mayStart(src, *programSize) ||
         wipedBefore(src, *programSize, *sound, rule.hintLen))) {
        const Outcome outcome = rule.check(src, *programSize);
        if (outcome != Outcome::Ok) return {outcome, *programSize, true};
    }
    if (sound) return {Outcome::Ok, *sound, false};
    return {fail(Outcome::NotArchive, arc::Reason::NoArchiveFound, {kSfxScanLimit})};
}

} // namespace arc
