#pragma once
// The legacy decoders in the shape of UNZIP.DLL's codec table (codecs.h): each decodes to the
// member's declared size and leaves the CRC-32 and size check to the caller. Their working areas
// are their own (the workspace's buffers are not used).

#include "archivers/unzip/codecs.h"

namespace unzip {

arc::Outcome decodeShrinkMember(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                                arc::Sink& out);
// Methods 2 to 5: reduce with compression factors 1 to 4.
arc::Outcome decodeReduceMember(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                                arc::Sink& out);
arc::Outcome decodeImplodeMember(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                                 arc::Sink& out);
arc::Outcome decodeDeflate64Member(arc::InputStream& in, const MemberInfo& member, Workspace& work,
                                   arc::Sink& out);

} // namespace unzip
