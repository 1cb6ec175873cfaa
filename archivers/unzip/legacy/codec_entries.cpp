#include "archivers/unzip/legacy/codec_entries.h"
#include "archivers/unzip/legacy/legacy_codecs.h"

namespace unzip {

arc::Outcome decodeShrinkMember(arc::InputStream& in, const MemberInfo& member, Workspace&,
                                arc::Sink& out) {
    return decodeShrink(in, member.size, out);
}

arc::Outcome decodeReduceMember(arc::InputStream& in, const MemberInfo& member, Workspace&,
                                arc::Sink& out) {
    return decodeReduce(in, member.size, out, member.method - 1);
}

arc::Outcome decodeImplodeMember(arc::InputStream& in, const MemberInfo& member, Workspace&,
                                 arc::Sink& out) {
    return decodeImplode(in, member.size, out, member.flags);
}

arc::Outcome decodeDeflate64Member(arc::InputStream& in, const MemberInfo& member, Workspace&,
                                   arc::Sink& out) {
    return decodeDeflate64(in, member.size, out);
}

} // namespace unzip
