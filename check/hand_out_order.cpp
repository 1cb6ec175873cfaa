#include "check/hand_out_order.h"

void HandOutOrder::add(int entry, uint64_t size) {
    waiting_.emplace_hint(waiting_.end(), entry, size);
    sizes_.insert(size);
}

void HandOutOrder::remove(int entry) {
    const auto found = waiting_.find(entry);
    if (found == waiting_.end()) return;
    sizes_.erase(sizes_.find(found->second));
    waiting_.erase(found);
}

std::optional<int> HandOutOrder::next(int end) const {
    if (waiting_.empty() || waiting_.begin()->first >= end) return std::nullopt;
    if (workers_ == 1) return waiting_.begin()->first;
    // An archive goes first when its size times the workers reaches the bytes waiting before it;
    // of those the largest, the first of equals. Past the point where the bytes before exceed the
    // workers times the largest waiting size no archive can reach them.
    const uint64_t reach = workers_ * *sizes_.rbegin();
    auto best = waiting_.begin();
    uint64_t before = 0;
    for (auto at = waiting_.begin(); at != waiting_.end() && at->first < end && before <= reach;
         ++at) {
        if (at->second > best->second && at->second * workers_ >= before) best = at;
        before += at->second;
    }
    return best->first;
}
