#include "archivers/unzip/zip_format.h"
#include "archivers/common/crc32.h"
#include "archivers/common/report.h"
#include "archivers/common/tapped_sink.h"
#include "archivers/unzip/codecs.h"
#include "archivers/unzip/directory.h"
#include "archivers/unzip/end_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace unzip {

namespace {

// Most local headers' names and extra fields fit in this, so one read gets the whole header.
constexpr size_t kHeaderReadAhead = 30 + 512;

// A local header signature means to start a ZIP archive (or the spanning mark in front of one).
bool claimsLocalHeader(arc::ByteSource& src, uint64_t offset) {
    uint8_t sig[4];
    return src.readAt(offset, sig, sizeof sig) &&
           (std::memcmp(sig, "PK\3\4", 4) == 0 || std::memcmp(sig, "PK\7\x08", 4) == 0);
}

bool looksLikeLocalHeader(const uint8_t* bytes) {
    return std::memcmp(bytes, "PK\3\4", 4) == 0;
}

// The fixed part of a local header with its name and extra field inside the file.
arc::Outcome checkLocalHeader(arc::ByteSource& src, uint64_t offset) {
    constexpr size_t kLocalHeaderSize = 30;
    uint8_t h[kLocalHeaderSize];
    if (!src.readAt(offset, h, sizeof h))
        return arc::fail(arc::Outcome::ReadError, arc::Reason::LocalHeaderCut, {offset});
    const uint64_t variable = static_cast<uint64_t>(h[26] | h[27] << 8) + (h[28] | h[29] << 8);
    if (variable > src.size() - offset - kLocalHeaderSize)
        return arc::fail(arc::Outcome::ReadError, arc::Reason::LocalHeaderNameCut, {offset});
    return arc::Outcome::Ok;
}

constexpr arc::HeaderRule kZipLead{4, looksLikeLocalHeader, claimsLocalHeader, checkLocalHeader,
                                   claimsLocalHeader};

// An archive's directory, from the archive's own start within the file.
class Archive {
  public:
    arc::Outcome open(arc::ByteSource& file) {
        Refusal refusal;
        auto end = findEndRecord(file, &refusal);
        if (!end && refusal) return arc::fail(arc::Outcome::BrokenHeader, *refusal);
        if (!end) return arc::fail(arc::Outcome::NotArchive, arc::Reason::NoEndRecord);
        window_ = arc::subSource(file, end->shift, file.size() - end->shift);
        return directory_.read(*window_, *end);
    }

    // The archive as its offsets count.
    arc::ByteSource& window() const { return *window_; }
    const Directory& directory() const { return directory_; }

  private:
    std::unique_ptr<arc::ByteSource> window_;
    Directory directory_;
};

// Reads up to `want` bytes at the member's local header in `window` (never past its limit) into
// `buffer` and checks the header.
arc::Outcome readLocalHeader(arc::ByteSource& window, Member& member, uint8_t* buffer,
                             uint64_t want, size_t& got, std::vector<uint8_t>& scratch) {
    got = static_cast<size_t>(std::min(want, member.limit - member.headerOffset));
    if (!window.readAt(member.headerOffset, buffer, got))
        return arc::fail(arc::Outcome::ReadError, arc::Reason::LocalHeaderUnreadable,
                         {member.headerOffset});
    return checkLocalHeader(window, member, {buffer, got}, scratch);
}

// The archive with one stretch of it already in memory: reads there are copies.
class Prefetched final : public arc::ByteSource {
  public:
    Prefetched(arc::ByteSource& archive, uint64_t at, const uint8_t* bytes, size_t length)
        : archive_(archive), at_(at), bytes_(bytes), length_(length) {}
    uint64_t size() const override { return archive_.size(); }
    std::unique_ptr<arc::ByteSource> clone() const override { return archive_.clone(); }
    int64_t readSome(uint64_t offset, void* dst, size_t len) override {
        if (offset < at_ || offset - at_ >= length_) return archive_.readSome(offset, dst, len);
        const size_t from = static_cast<size_t>(offset - at_);
        len = std::min(len, length_ - from);
        std::memcpy(dst, bytes_ + from, len);
        return static_cast<int64_t>(len);
    }

  private:
    arc::ByteSource& archive_;
    uint64_t at_;
    const uint8_t* bytes_;
    size_t length_;
};

// A file is a ZIP when it ends with an end record, even one whose directory is damaged.
bool recognise(arc::ByteSource& src) {
    Refusal refusal;
    return findEndRecord(src, &refusal) || refusal;
}

// The directory and every local header.
arc::Outcome checkStructure(arc::ByteSource& src) {
    Archive archive;
    if (const arc::Outcome opened = archive.open(src); opened != arc::Outcome::Ok) return opened;
    uint8_t head[kHeaderReadAhead];
    std::vector<uint8_t> scratch;
    return archive.directory().forEach(archive.window(), [&](Member& member) {
        size_t got = 0;
        return readLocalHeader(archive.window(), member, head, sizeof head, got, scratch);
    });
}

// What each thread testing members keeps: its reader of the archive, and the buffers and
// decoder states every member it tests reuses.
struct Lane {
    explicit Lane(const arc::ByteSource& window) : window(window.clone()) {}
    std::unique_ptr<arc::ByteSource> window;
    Workspace work;
    std::vector<uint8_t> scratch; // a local header too long for its head
};

// Checks one member's local header, decodes the member to `out` and compares it with the
// directory; Ok when it passed. One read gets the header and, for a small member, all of its data.
arc::Outcome decodeMember(Lane& lane, Member& m, const Codec& codec, const arc::Crc32Sink& sink,
                          arc::Sink& out) {
    size_t got = 0;
    Workspace& work = lane.work;
    const Workspace::MemberMemory memory(work);
    const arc::Outcome local = readLocalHeader(
        *lane.window, m, work.head(),
        std::min<uint64_t>(kBufferSize, kHeaderReadAhead + m.compressedSize), got, lane.scratch);
    if (local != arc::Outcome::Ok) return local;
    Prefetched source(*lane.window, m.headerOffset, work.head(), got);
    arc::InputStream in(source, m.dataOffset, m.compressedSize);
    const MemberInfo member{m.method, m.flags, m.compressedSize, m.size};
    const arc::Outcome decoded = codec.decode(in, member, work, out);
    if (decoded == arc::Outcome::MemberCrc)
        return arc::failUnlessRecorded(decoded, arc::Reason::DataLongerThanDirectory, {m.size});
    if (decoded != arc::Outcome::Ok)
        return arc::failUnlessRecorded(decoded, arc::Reason::MethodDataDoesNotDecode,
                                       {m.method, m.compressedSize, m.dataOffset});
    if (sink.length() != m.size)
        return arc::fail(arc::Outcome::MemberCrc, arc::Reason::LengthMismatchDirectory,
                         {sink.length(), m.size});
    if (sink.crc() != m.crc)
        return arc::fail(arc::Outcome::MemberCrc, arc::Reason::Crc32MismatchDirectory,
                         {arc::hex(sink.crc(), 8), arc::hex(m.crc, 8)});
    return arc::Outcome::Ok;
}

// The member tested, its bytes offered to the caller's tap on the way.
arc::Outcome testMember(Lane& lane, Member& m, const Codec& codec) {
    arc::Crc32Sink sink;
    arc::TappedSink tapped(sink, m.size);
    if (!tapped.decode()) return arc::Outcome::Ok;
    return tapped.finish(decodeMember(lane, m, codec, sink, tapped));
}

arc::TestResult test(arc::ByteSource& src, const arc::Command&, const arc::ThreadBudget& threads) {
    arc::TestResult result;
    Archive archive;
    result.outcome = archive.open(src);
    if (result.outcome != arc::Outcome::Ok) return result;

    arc::Lanes<Lane> lanes([&archive] { return std::make_unique<Lane>(archive.window()); });
    uint8_t head[kHeaderReadAhead];
    std::vector<uint8_t> scratch;
    arc::MemberPool pool(threads);
    result.outcome = pool.test([&] {
        return archive.directory().forEach(archive.window(), [&](Member& member) {
            // Names are UTF-8 where the entry says so (bit 11), else in the code page of Japanese
            // DOS and Windows.
            const arc::CodePage codePage =
                (member.flags & 0x800) != 0 ? arc::CodePage::Utf8 : arc::CodePage::ShiftJis;
            arc::MemberFacts facts{std::to_string(member.method), member.compressedSize,
                                   member.size};
            const Codec* codec = findCodec(member.method);
            if (member.encrypted() || !codec) {
                // A member not decoded still has its local header checked: one that is broken
                // is damage, and in a report of every member that member's.
                size_t got = 0;
                const arc::Outcome local =
                    readLocalHeader(archive.window(), member, head, sizeof head, got, scratch);
                if (local != arc::Outcome::Ok && arc::everyMemberWanted())
                    return pool.add(
                        member.name, codePage, 0,
                        [failure = arc::lastFailure(), local](unsigned) {
                            return arc::failAgain(failure, local);
                        },
                        std::move(facts));
                if (local != arc::Outcome::Ok) return local;
                ++result.skipped;
                if (member.encrypted())
                    return pool.skip(member.name, codePage, std::move(facts),
                                     arc::Reason::Encrypted);
                return pool.skip(member.name, codePage, std::move(facts),
                                 arc::Reason::UnknownMethod, {std::to_string(member.method)});
            }
            return pool.add(
                member.name, codePage, member.compressedSize,
                [&lanes, member, codec](unsigned lane) mutable {
                    Lane& own = lanes[lane];
                    return testMember(own, member, *codec);
                },
                std::move(facts));
        });
    });
    return result;
}

} // namespace

const arc::FormatDescriptor kZipFormat{100, recognise, checkStructure, test, kZipLead};

} // namespace unzip
