#include "archivers/common/chain_ends.h"

namespace arc {

std::optional<ChainEnds::End> ChainEnds::find(uint64_t blockEnd) const {
    const auto it = ends_.find(blockEnd);
    if (it == ends_.end()) return std::nullopt;
    return it->second;
}

void ChainEnds::pass(uint64_t blockEnd) {
    if (passed_++ % kStride == 0) walk_.push_back(blockEnd);
}

void ChainEnds::finish(End end) {
    for (uint64_t blockEnd : walk_)
        ends_[blockEnd] = end;
    walk_.clear();
    passed_ = 0;
}

} // namespace arc
