#include "archivers/unzip/decoders.h"

namespace unzip {

arc::Outcome decodeStored(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                          arc::Sink& out) {
    Output output(out, member.size);
    uint8_t* buffer = work.input();
    while (in.remaining() > 0) {
        size_t got = in.read(buffer, kBufferSize);
        if (got == 0) return endedEarly(in);
        if (!output.put(buffer, got)) return arc::Outcome::MemberCrc;
    }
    return in.failed() ? arc::Outcome::ReadError : arc::Outcome::Ok;
}

} // namespace unzip
