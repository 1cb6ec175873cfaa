#pragma once
// Whether work is worth handing to another thread: what a piece of it (a member, a block) cost
// lately, against what handing one out and taking its result back costs. Work that costs less goes
// faster where it is, so that tiny pieces are never slower on many threads than on one.

#include <algorithm>
#include <cmath>

namespace arc {

class HandOffCost {
  public:
    // `assumed`: what a piece is taken to cost before one was timed.
    HandOffCost(double handOffNanoseconds, double assumed)
        : handOff_(handOffNanoseconds), average_(assumed) {}

    // Takes what one piece cost into the average, the latest most. One that was held up (its
    // thread was not running, a page came in) counts as twice a hand-off at most, so that one such
    // does not send every piece after it out.
    void learn(double nanoseconds) {
        average_ += (std::min(nanoseconds, 2 * handOff_) - average_) / 4;
    }
    bool worthHandingOut() const { return average_ >= handOff_; }
    // How many pieces at what they cost lately make up one worth its hand-off: 1 where a piece
    // alone is, at most `most`.
    unsigned run(unsigned most) const {
        if (average_ >= handOff_) return 1;
        if (average_ * most <= handOff_) return most;
        return static_cast<unsigned>(std::ceil(handOff_ / average_));
    }

  private:
    double handOff_;
    double average_;
};

} // namespace arc
