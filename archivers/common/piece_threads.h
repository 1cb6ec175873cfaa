#pragma once
// The threads a decoder keeps at work on the pieces of one member (bzip2's blocks; xz blocks or
// CAB folders could follow): it asks before each piece it hands out, so that what it uses moves
// with what the other members of its test take and give back.

#include "archivers/common/member_pool.h"

namespace arc {

class PieceThreads {
  public:
    virtual ~PieceThreads() = default;
    // How many pieces may be at work now, one the decoder's own thread decodes among them, when it
    // has work for `wanted`: the member's share of its test's budget (memberThreads()).
    virtual unsigned allowed(unsigned wanted) { return memberThreads(wanted); }
    // Before the decoder first keeps `threads` pieces at work: what it holds grows with them.
    virtual void grow(unsigned /*threads*/) {}
    // A piece begins and ends on a thread, both told under the decoder's lock (the decoder's
    // count of pieces at work and allowed() answered under it too).
    virtual void begun() {}
    virtual void ended() {}
};

} // namespace arc
