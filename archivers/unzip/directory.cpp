#include "archivers/unzip/directory.h"
#include "archivers/common/report.h"
#include "archivers/unzip/le.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace unzip {

namespace {

constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
// The flags a local header must share with its entry: encrypted, sizes in a data descriptor.
constexpr uint16_t kEncrypted = 1u << 0;
constexpr uint16_t kDescriptor = 1u << 3;

using Bytes = std::span<const uint8_t>;

// The data of the first extra field `id` in an extra block. A field that does not fit ends the
// block, as the writers that pad their extra blocks leave them.
std::optional<Bytes> findExtra(Bytes extra, uint16_t id) {
    while (extra.size() >= 4) {
        const uint16_t fieldId = le16(extra.data());
        const size_t length = le16(extra.data() + 2);
        if (length > extra.size() - 4) break;
        if (fieldId == id) return extra.subspan(4, length);
        extra = extra.subspan(4 + length);
    }
    return std::nullopt;
}

// The zip64 field's 64-bit values, one for each 32-bit field that holds all ones, in order.
class Zip64Values {
  public:
    explicit Zip64Values(std::optional<Bytes> data) : data_(data.value_or(Bytes{})) {}
    // Replaces `value` by the next 64-bit value when it holds all ones; false when it does and
    // the field has no value left for it.
    bool widen(uint64_t& value) {
        if (value != kAllOnes) return true;
        if (data_.size() - pos_ < 8) return false;
        value = le64(data_.data() + pos_);
        pos_ += 8;
        return true;
    }

  private:
    Bytes data_;
    size_t pos_ = 0;
};

arc::Outcome shortRead(const arc::InputStream& in, uint64_t entry) {
    if (in.failed())
        return arc::fail(arc::Outcome::ReadError, arc::Reason::DirectoryEntryUnreadable, {entry});
    return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::DirectoryEntryCut, {entry});
}

// Entry `index` (from 0) of the directory, its name, extra field and comment read into `scratch`.
arc::Outcome readEntry(arc::InputStream& directory, uint64_t index, Member& member,
                       std::vector<uint8_t>& scratch) {
    uint8_t h[kCentralSize];
    if (directory.read(h, kCentralSize) != kCentralSize) return shortRead(directory, index);
    if (le32(h) != kCentralSignature)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::DirectoryEntrySignature, {index});
    const uint16_t nameLength = le16(h + 28);
    scratch.resize(nameLength + le16(h + 30) + le16(h + 32));
    if (directory.read(scratch.data(), scratch.size()) != scratch.size())
        return shortRead(directory, index);

    member.flags = le16(h + 8);
    member.method = le16(h + 10);
    member.crc = le32(h + 16);
    member.compressedSize = le32(h + 20);
    member.size = le32(h + 24);
    member.headerOffset = le32(h + 42);
    member.limit = 0;
    member.dataOffset = 0;
    member.name.assign(scratch.begin(), scratch.begin() + nameLength);
    Zip64Values zip64(findExtra(Bytes(scratch).subspan(nameLength, le16(h + 30)), kZip64ExtraId));
    if (!zip64.widen(member.size) || !zip64.widen(member.compressedSize) ||
        !zip64.widen(member.headerOffset))
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::DirectoryEntryZip64Missing,
                         {index});
    return arc::Outcome::Ok;
}

// The bytes of a member's local header and data at their shortest (a header of its name and no
// extra field), or all ones when they cannot be counted in 64 bits.
uint64_t shortestExtent(const Member& m) {
    const uint64_t header = kLocalSize + m.name.size();
    return m.compressedSize > UINT64_MAX - header ? UINT64_MAX : header + m.compressedSize;
}

} // namespace

arc::Outcome Directory::read(arc::ByteSource& archive, const EndRecord& end) {
    end_ = end;
    spans_.clear();
    // The end record's count is one its directory, which lies in the file, can hold.
    spans_.reserve(static_cast<size_t>(std::min(end.entries, end.directorySize / kCentralSize)));
    arc::InputStream directory(archive, end.directoryOffset, end.directorySize);
    std::vector<uint8_t> scratch;
    Member member{};
    for (uint64_t i = 0; i < end.entries; ++i) {
        const arc::Outcome outcome = readEntry(directory, i, member, scratch);
        if (outcome != arc::Outcome::Ok) return outcome;
        spans_.push_back(Span{member.headerOffset, shortestExtent(member)});
    }
    // The directory holds exactly the entries the end record counts.
    if (directory.remaining() != 0)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::DirectoryEntriesOverCount,
                         {end.entries});

    std::sort(spans_.begin(), spans_.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    // The directory begins where no member may: it counts as one more local header.
    std::optional<uint64_t> shared;
    for (size_t i = 0; i + 1 < spans_.size() && !shared; ++i) {
        if (spans_[i].start == spans_[i + 1].start) shared = spans_[i].start;
    }
    const auto atDirectory =
        std::lower_bound(spans_.begin(), spans_.end(), end.directoryOffset,
                         [](const Span& span, uint64_t offset) { return span.start < offset; });
    if (atDirectory != spans_.end() && atDirectory->start == end.directoryOffset)
        shared = std::min(shared.value_or(UINT64_MAX), end.directoryOffset);
    if (shared)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderShared, {*shared});
    for (const Span& span : spans_) {
        if (span.start > end.directoryOffset || span.shortest > limitAfter(span.start) - span.start)
            return findOverlap(archive);
    }
    return arc::Outcome::Ok;
}

uint64_t Directory::limitAfter(uint64_t start) const {
    const auto next =
        std::upper_bound(spans_.begin(), spans_.end(), start,
                         [](uint64_t offset, const Span& span) { return offset < span.start; });
    return next == spans_.end() ? end_.directoryOffset
                                : std::min(next->start, end_.directoryOffset);
}

arc::Outcome Directory::findOverlap(arc::ByteSource& archive) const {
    uint64_t index = 0;
    const arc::Outcome outcome = forEach(archive, [&](Member& m) {
        const uint64_t i = index++;
        if (m.headerOffset > end_.directoryOffset)
            return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderPastDirectory,
                             {i, m.headerOffset, end_.directoryOffset});
        const uint64_t room = m.limit - m.headerOffset;
        const uint64_t shortest = kLocalSize + m.name.size();
        if (shortest > room || m.compressedSize > room - shortest)
            return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::MemberOverlapsNext,
                             {i, m.headerOffset, m.compressedSize, m.limit});
        return arc::Outcome::Ok;
    });
    if (outcome != arc::Outcome::Ok) return outcome;
    // Only a directory that read differently the second time comes here.
    return arc::fail(arc::Outcome::ReadError, arc::Reason::DirectoryChanged);
}

arc::Outcome Directory::forEach(arc::ByteSource& archive,
                                const std::function<arc::Outcome(Member&)>& visit) const {
    arc::InputStream directory(archive, end_.directoryOffset, end_.directorySize);
    std::vector<uint8_t> scratch;
    Member member{};
    for (uint64_t i = 0; i < end_.entries; ++i) {
        if (const arc::Outcome read = readEntry(directory, i, member, scratch);
            read != arc::Outcome::Ok)
            return read;
        // A header past the directory has no limit; read() refused such a directory.
        member.limit = member.headerOffset > end_.directoryOffset ? member.headerOffset
                                                                  : limitAfter(member.headerOffset);
        if (const arc::Outcome visited = visit(member); visited != arc::Outcome::Ok) return visited;
    }
    return arc::Outcome::Ok;
}

arc::Outcome checkLocalHeader(arc::ByteSource& archive, Member& member, Bytes head,
                              std::vector<uint8_t>& scratch) {
    const unsigned long long at = member.headerOffset;
    if (head.size() < kLocalSize)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderOverlapsNext, {at});
    const uint8_t* h = head.data();
    if (le32(h) != kLocalSignature)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderSignature, {at});
    const uint16_t flags = le16(h + 6);
    if (((flags ^ member.flags) & (kEncrypted | kDescriptor)) != 0)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderFlagsDiffer,
                         {at, arc::hex(flags, 4), arc::hex(member.flags, 4)});
    if (le16(h + 8) != member.method)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderMethodDiffers,
                         {at, le16(h + 8), member.method});
    const uint32_t crc = le32(h + 14);
    uint64_t compressedSize = le32(h + 18), size = le32(h + 22);
    const size_t nameLength = le16(h + 26), extraLength = le16(h + 28);

    const uint64_t room = member.limit - member.headerOffset;
    const uint64_t headerSize = kLocalSize + nameLength + extraLength;
    if (headerSize > room || member.compressedSize > room - headerSize)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalMemberOverlapsNext,
                         {at, headerSize, member.compressedSize, member.limit});
    member.dataOffset = member.headerOffset + headerSize;
    if (headerSize > head.size()) {
        scratch.assign(head.begin(), head.end());
        scratch.resize(static_cast<size_t>(headerSize));
        if (!archive.readAt(member.headerOffset + head.size(), scratch.data() + head.size(),
                            scratch.size() - head.size()))
            return arc::fail(arc::Outcome::ReadError, arc::Reason::LocalHeaderUnreadable, {at});
        head = scratch;
    }
    const uint8_t* localName = head.data() + kLocalSize;
    if (nameLength != member.name.size() ||
        std::memcmp(localName, member.name.data(), nameLength) != 0)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderNameDiffers, {at});
    if ((flags & kDescriptor) != 0) return arc::Outcome::Ok;

    // A local zip64 field holds both sizes, the uncompressed one first (writers that stream
    // put one there while the directory keeps 32-bit sizes); they must be the entry's.
    const auto zip64 = findExtra(Bytes(localName + nameLength, extraLength), kZip64ExtraId);
    if (zip64 && zip64->size() >= 16) {
        if (size == kAllOnes) size = le64(zip64->data());
        if (compressedSize == kAllOnes) compressedSize = le64(zip64->data() + 8);
    } else {
        Zip64Values values(zip64);
        if (!values.widen(size) || !values.widen(compressedSize))
            return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderZip64Missing,
                             {at});
    }
    if (crc != member.crc || size != member.size || compressedSize != member.compressedSize)
        return arc::fail(arc::Outcome::BrokenHeader, arc::Reason::LocalHeaderFieldsDiffer,
                         {at, arc::hex(crc, 8), size, compressedSize, arc::hex(member.crc, 8),
                          member.size, member.compressedSize});
    return arc::Outcome::Ok;
}

} // namespace unzip
