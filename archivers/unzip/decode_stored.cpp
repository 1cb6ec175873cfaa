#include "archivers/unzip/decoders.h"

#include <memory>

namespace unzip {

arc::Outcome decodeStored(arc::InputStream& in, const MemberInfo& member, arc::Sink& out) {
    Output output(out, member.size);
    auto buffer = std::make_unique<uint8_t[]>(kBufferSize);
    while (in.remaining() > 0) {
        size_t got = in.read(buffer.get(), kBufferSize);
        if (got == 0) return endedEarly(in);
        if (!output.put(buffer.get(), got)) return arc::Outcome::MemberCrc;
    }
    return in.failed() ? arc::Outcome::ReadError : arc::Outcome::Ok;
}

} // namespace unzip
