#pragma once
// The decoders of the methods ISA-L, libbz2, liblzma and libzstd provide, in the shape of the
// codec table (codecs.h).

#include "archivers/common/report.h"
#include "archivers/unzip/codecs.h"

namespace unzip {

arc::Outcome decodeStored(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                          arc::Sink& out);
arc::Outcome decodeDeflate(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                           arc::Sink& out);
arc::Outcome decodeBzip2(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                         arc::Sink& out);
arc::Outcome decodeLzma(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                        arc::Sink& out);
arc::Outcome decodeXz(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                      arc::Sink& out);
arc::Outcome decodeZstd(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                        arc::Sink& out);

// Passes decoded bytes on to the sink and counts them; a member that decodes to more than the
// directory declares is stopped there instead of being decoded to its end.
class Output {
  public:
    Output(arc::Sink& sink, uint64_t limit) : sink_(sink), limit_(limit) {}
    // False once more than the declared size has come out.
    bool put(const uint8_t* data, size_t len) {
        if (len > limit_ - produced_) return false;
        produced_ += len;
        sink_.put(data, len);
        return true;
    }
    uint64_t produced() const { return produced_; }

  private:
    arc::Sink& sink_;
    uint64_t limit_;
    uint64_t produced_ = 0;
};

// What a decoder returns when its stream stopped before its end: the input failed, or the data
// was cut short.
inline arc::Outcome endedEarly(const arc::InputStream& in) {
    if (in.failed()) return arc::fail(arc::Outcome::ReadError, arc::Reason::MemberDataUnreadable);
    return arc::fail(arc::Outcome::BrokenData, arc::Reason::DataEndsInsideStream);
}

// What a decoder returns once its stream has ended with `unread` of the member's bytes left
// over (those it holds plus those `in` has not given yet): Ok only when none are.
inline arc::Outcome endedAt(const arc::InputStream& in, uint64_t unread) {
    if (in.failed()) return arc::fail(arc::Outcome::ReadError, arc::Reason::MemberDataUnreadable);
    const uint64_t spare = unread + in.remaining();
    if (spare == 0) return arc::Outcome::Ok;
    return arc::fail(arc::Outcome::BrokenData, arc::Reason::StreamEndsInsideData, {spare});
}

} // namespace unzip
