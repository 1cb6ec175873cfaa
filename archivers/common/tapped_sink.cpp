#include "archivers/common/tapped_sink.h"

#include "archivers/common/member_pool.h"
#include "archivers/common/report_record.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace arc {

namespace {

thread_local TapCall* current = nullptr;

// The room a tap has for its reasons and warnings: an inner failure's line and a few warnings.
constexpr int16_t kWhySize = 4096;

// The records a tap wrote into `why` (report.h: "warning" and "fail", with the way down to them).
std::vector<ReportRecord> records(const char* why) {
    std::vector<ReportRecord> read;
    std::string_view rest(why);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0) read.push_back(readRecord(rest.substr(0, end)));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return read;
}

// A record's reason; one this library does not know keeps its identifier and parameters as text.
std::pair<Reason, std::vector<std::string>> reasonIn(const ReportRecord& record) {
    const std::string id = record.value("reason").value_or("");
    std::vector<std::string> params = record.values("arg");
    if (const std::optional<Reason> reason = reasonOf(id)) return {*reason, std::move(params)};
    return {Reason::Text, {reasonText(id, params, [](const std::string& s) { return s; })}};
}

Inside insideOf(const ReportRecord& record) {
    return Inside{record.values("holds"), record.values("inner")};
}

// Each warning record of `why` as a warning of the member now being tested.
void warnLines(const char* why) {
    for (const ReportRecord& record : records(why)) {
        if (record.kind != "warning") continue;
        auto [reason, params] = reasonIn(record);
        warnMember(reason, std::move(params), insideOf(record));
    }
}

// The failure inside the member that the "fail" record of `why` gives.
Outcome failLine(Outcome outcome, const char* why) {
    for (const ReportRecord& record : records(why)) {
        if (record.kind != "fail") continue;
        auto [reason, params] = reasonIn(record);
        return failInside(outcome, reason, std::move(params), insideOf(record));
    }
    return fail(outcome, Reason::NestedNoReason);
}

} // namespace

TapCall* currentTapCall() {
    return current;
}

TapCallScope::TapCallScope(TapCall* call) : saved_(current) {
    current = call;
}

TapCallScope::~TapCallScope() {
    current = saved_;
}

TappedSink::TappedSink(Sink& own, uint64_t declaredSize)
    : own_(own), call_(current != nullptr && current->tap() != nullptr ? current : nullptr),
      declaredSize_(declaredSize) {
    if (!call_) return;
    const ArcMemberTap& tap = *call_->tap();
    // Not cleared: every member asks, and only a refusal writes it.
    char why[kWhySize];
    why[0] = '\0';
    if (tap.start(tap.context, declaredSize, why, kWhySize) != 0) {
        decode_ = false;
        call_->addSkipped(1);
        warnLines(why);
    }
}

TappedSink::~TappedSink() {
    if (handle_) {
        const ArcMemberTap& tap = *call_->tap();
        char why[1];
        tap.end(handle_, 0, 1, why, 0);
    }
}

void TappedSink::offerLead() {
    led_ = true;
    const ArcMemberTap& tap = *call_->tap();
    handle_ = tap.lead(tap.context, lead_, leadLen_, declaredSize_);
    taking_ = handle_ != nullptr && tap.write(handle_, lead_, leadLen_) != 0;
}

void TappedSink::put(const uint8_t* data, size_t len) {
    own_.put(data, len);
    if (!call_ || (led_ && !taking_)) return;
    if (!led_) {
        const size_t take = std::min(len, sizeof lead_ - leadLen_);
        std::memcpy(lead_ + leadLen_, data, take);
        leadLen_ += take;
        if (leadLen_ < sizeof lead_) return;
        data += take;
        len -= take;
        offerLead();
        if (!taking_ || len == 0) return;
    }
    taking_ = call_->tap()->write(handle_, data, len) != 0;
}

Outcome TappedSink::finish(Outcome checked) {
    if (!call_ || !decode_) return checked;
    if (!led_ && checked == Outcome::Ok && leadLen_ > 0) offerLead();
    if (!handle_) return checked;
    const ArcMemberTap& tap = *call_->tap();
    void* handle = handle_;
    handle_ = nullptr;
    char why[kWhySize];
    why[0] = '\0';
    const int16_t found = tap.end(handle, checked == Outcome::Ok ? 1 : 0,
                                  static_cast<int16_t>(memberThreads()), why, kWhySize);
    if (checked != Outcome::Ok) return checked;
    if (found > 0) {
        call_->addSkipped(static_cast<uint32_t>(found));
        warnLines(why);
        return Outcome::Ok;
    }
    if (found < 0) return failLine(outcomeOfCode(found), why);
    return Outcome::Ok;
}

} // namespace arc
