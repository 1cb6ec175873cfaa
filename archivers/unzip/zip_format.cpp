#include "archivers/unzip/zip_format.h"
#include "archivers/common/crc32.h"
#include "archivers/unzip/codecs.h"
#include "archivers/unzip/directory.h"
#include "archivers/unzip/end_record.h"

#include <cstring>
#include <memory>

namespace unzip {

namespace {

// An archive's members, read from its directory and checked against their local headers.
class Archive {
  public:
    arc::Outcome open(arc::ByteSource& file) {
        bool damaged = false;
        auto end = findEndRecord(file, &damaged);
        if (!end) return damaged ? arc::Outcome::BrokenHeader : noEndRecord(file);
        window_ = arc::subSource(file, end->shift, file.size() - end->shift);
        return readMembers(*window_, *end, members_);
    }

    // The archive as its offsets count, from its own start within the file.
    arc::ByteSource& window() const { return *window_; }
    const std::vector<Member>& members() const { return members_; }

  private:
    // A file that begins like a ZIP but has no end record was cut short; anything else is no ZIP.
    static arc::Outcome noEndRecord(arc::ByteSource& file) {
        uint8_t head[4];
        if (file.readAt(0, head, 4) && std::memcmp(head, "PK\3\4", 4) == 0)
            return arc::Outcome::ReadError;
        return arc::Outcome::NotArchive;
    }

    std::unique_ptr<arc::ByteSource> window_;
    std::vector<Member> members_;
};

// A file is a ZIP when it ends with an end record, even one whose directory is damaged.
bool recognise(arc::ByteSource& src) {
    bool damaged = false;
    return findEndRecord(src, &damaged) || damaged;
}

arc::Outcome checkStructure(arc::ByteSource& src) {
    Archive archive;
    return archive.open(src);
}

// Decodes one member and compares it with the directory; Ok when it passed.
arc::Outcome testMember(arc::ByteSource& archive, const Member& m, const Codec& codec,
                        Workspace& work) {
    arc::InputStream in(archive, m.dataOffset, m.compressedSize);
    arc::Crc32Sink sink;
    const MemberInfo member{m.method, m.flags, m.compressedSize, m.size};
    const arc::Outcome decoded = codec.decode(in, member, work, sink);
    if (decoded != arc::Outcome::Ok) return decoded;
    if (sink.length() != m.size || sink.crc() != m.crc) return arc::Outcome::MemberCrc;
    return arc::Outcome::Ok;
}

arc::TestResult test(arc::ByteSource& src, const arc::Command&) {
    arc::TestResult result;
    Archive archive;
    result.outcome = archive.open(src);
    if (result.outcome != arc::Outcome::Ok) return result;

    Workspace work;
    for (const Member& member : archive.members()) {
        const Codec* codec = findCodec(member.method);
        if (member.encrypted() || !codec) {
            ++result.skipped;
            continue;
        }
        result.outcome = testMember(archive.window(), member, *codec, work);
        if (result.outcome != arc::Outcome::Ok) return result;
    }
    return result;
}

} // namespace

const arc::FormatDescriptor kZipFormat{100, recognise, checkStructure, test};

} // namespace unzip
