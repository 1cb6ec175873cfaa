#pragma once
// The library's side of the member tap (member_tap.h): each test knows the tap its caller gave it
// (a TapCall, carried to the threads of its member pool), and each member is decoded through a
// TappedSink, which offers its bytes to the tap and turns the tap's word on what the member holds
// into the member's outcome, warnings and skipped count. Without a tap it passes the bytes on.

#include "archivers/common/byte_source.h"
#include "archivers/common/member_tap.h"
#include "archivers/common/outcome.h"
#include "archivers/common/report.h"

#include <atomic>
#include <cstdint>

namespace arc {

// The tap of one test, and the members its offers made skipped (limits of the caller reached,
// members skipped inside archives inside it), which the test's result adds to its own.
class TapCall {
  public:
    explicit TapCall(const ArcMemberTap* tap) : tap_(tap) {}
    const ArcMemberTap* tap() const { return tap_; }
    void addSkipped(uint32_t count) { skipped_.fetch_add(count, std::memory_order_relaxed); }
    uint32_t skipped() const { return skipped_.load(std::memory_order_relaxed); }

  private:
    const ArcMemberTap* tap_;
    std::atomic<uint32_t> skipped_{0};
};

// The test call of this thread; nullptr outside one.
TapCall* currentTapCall();

// Makes `call` this thread's until the scope ends: the export's for its test, the member pool's
// on its threads for the members they test.
class TapCallScope {
  public:
    explicit TapCallScope(TapCall* call);
    ~TapCallScope();
    TapCallScope(const TapCallScope&) = delete;
    TapCallScope& operator=(const TapCallScope&) = delete;

  private:
    TapCall* saved_;
};

class TappedSink final : public Sink {
  public:
    // Offers the member of `declaredSize` bytes, to be decoded to `own`, to this thread's tap.
    TappedSink(Sink& own, uint64_t declaredSize);
    ~TappedSink() override;
    TappedSink(const TappedSink&) = delete;
    TappedSink& operator=(const TappedSink&) = delete;

    // False when a limit of the caller leaves the member undecoded: the member counts as skipped,
    // its warning recorded. The member's test then passes it without decoding.
    bool decode() const { return decode_; }
    void put(const uint8_t* data, size_t len) override;
    // Once the member's own checks are done, with their outcome: a member that failed them is
    // that failure; one that passed is what the tap found inside it (a failure of an archive in
    // it, with its reason; Ok, its warnings recorded and its skipped members counted).
    Outcome finish(Outcome checked);

  private:
    void offerLead();

    Sink& own_;
    TapCall* call_;
    const uint64_t declaredSize_;
    bool decode_ = true;
    bool led_ = false;       // the lead was offered
    void* handle_ = nullptr; // the tap takes the member's bytes
    bool taking_ = false;    // and wants more
    size_t leadLen_ = 0;
    uint8_t lead_[kArcTapLead];
};

} // namespace arc
