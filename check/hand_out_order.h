#pragma once
// Which of the archives a run has read ahead goes to a worker next. In list order, except that an
// archive larger than one worker's share of those waiting before it goes first: handed out in its
// turn it would begin late and still be checked, on one worker, when the others are done, so that
// it alone set the run's end. Only the order of the checks changes: the run shows their results in
// list order all the same. Sizes stand in for the time a check takes (unknown ones count as 0).

#include <cstdint>
#include <map>
#include <optional>
#include <set>

class HandOutOrder {
  public:
    // `workers`: the run's; with one worker the order is the list's.
    explicit HandOutOrder(int workers) : workers_(uint64_t(workers > 0 ? workers : 1)) {}

    // The archive `entry` waits to be handed out; entries come in list order.
    void add(int entry, uint64_t size);
    // The waiting archive to hand out next among those before `end`; nothing when none waits there.
    std::optional<int> next(int end) const;
    // The archive no longer waits: handed out, or left unchecked.
    void remove(int entry);
    // How many archives wait.
    int waiting() const { return int(waiting_.size()); }

  private:
    uint64_t workers_;
    std::map<int, uint64_t> waiting_; // entry: size, in list order
    std::multiset<uint64_t> sizes_;   // of the waiting ones, for the largest
};
