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
        return arc::fail(arc::Outcome::ReadError, "directory entry %llu cannot be read",
                         arc::llu(entry));
    return arc::fail(arc::Outcome::BrokenHeader, "the directory ends inside its entry %llu",
                     arc::llu(entry));
}

// Entry `index` (from 0) of the directory, its name appended to `names`.
arc::Outcome readEntry(arc::InputStream& directory, uint64_t index, Member& member,
                       std::vector<uint8_t>& names, std::vector<uint8_t>& scratch) {
    uint8_t h[kCentralSize];
    if (directory.read(h, kCentralSize) != kCentralSize) return shortRead(directory, index);
    if (le32(h) != kCentralSignature)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "directory entry %llu does not begin with its signature", arc::llu(index));
    const uint16_t nameLength = le16(h + 28);
    scratch.resize(nameLength + le16(h + 30) + le16(h + 32));
    if (directory.read(scratch.data(), scratch.size()) != scratch.size())
        return shortRead(directory, index);

    member = {};
    member.flags = le16(h + 8);
    member.method = le16(h + 10);
    member.crc = le32(h + 16);
    member.compressedSize = le32(h + 20);
    member.size = le32(h + 24);
    member.headerOffset = le32(h + 42);
    member.nameLength = nameLength;
    member.nameAt = names.size();
    names.insert(names.end(), scratch.begin(), scratch.begin() + nameLength);
    Zip64Values zip64(findExtra(Bytes(scratch).subspan(nameLength, le16(h + 30)), kZip64ExtraId));
    if (!zip64.widen(member.size) || !zip64.widen(member.compressedSize) ||
        !zip64.widen(member.headerOffset))
        return arc::fail(arc::Outcome::BrokenHeader,
                         "directory entry %llu: a size or offset of all ones has no zip64 value",
                         arc::llu(index));
    return arc::Outcome::Ok;
}

// Gives every member the offset where the next one's header begins (the directory's after the
// last); BrokenHeader when a member's header and data, at their shortest (a header of its name
// and no extra field), reach past it or two members share a header.
arc::Outcome setLimits(std::vector<Member>& members, uint64_t directoryOffset) {
    std::vector<uint64_t> starts;
    starts.reserve(members.size() + 1);
    for (const Member& m : members)
        starts.push_back(m.headerOffset);
    starts.push_back(directoryOffset);
    std::sort(starts.begin(), starts.end());
    const auto shared = std::adjacent_find(starts.begin(), starts.end());
    if (shared != starts.end())
        return arc::fail(arc::Outcome::BrokenHeader,
                         "two entries name the same local header, at %llu", arc::llu(*shared));
    for (size_t i = 0; i < members.size(); ++i) {
        Member& m = members[i];
        if (m.headerOffset > directoryOffset)
            return arc::fail(arc::Outcome::BrokenHeader,
                             "directory entry %llu: its local header at %llu lies past the "
                             "directory at %llu",
                             arc::llu(i), arc::llu(m.headerOffset), arc::llu(directoryOffset));
        m.limit = *std::upper_bound(starts.begin(), starts.end(), m.headerOffset);
        const uint64_t room = m.limit - m.headerOffset;
        const uint64_t shortest = kLocalSize + m.nameLength;
        if (shortest > room || m.compressedSize > room - shortest)
            return arc::fail(arc::Outcome::BrokenHeader,
                             "directory entry %llu: its local header at %llu and %llu bytes of "
                             "data overlap what begins at %llu",
                             arc::llu(i), arc::llu(m.headerOffset), arc::llu(m.compressedSize),
                             arc::llu(m.limit));
    }
    return arc::Outcome::Ok;
}

} // namespace

arc::Outcome Directory::read(arc::ByteSource& archive, const EndRecord& end) {
    members_.clear();
    names_.clear();
    arc::InputStream directory(archive, end.directoryOffset, end.directorySize);
    std::vector<uint8_t> scratch;
    // Each entry is read before it is kept: nothing is reserved by the count the record claims.
    for (uint64_t i = 0; i < end.entries; ++i) {
        Member member;
        const arc::Outcome outcome = readEntry(directory, i, member, names_, scratch);
        if (outcome != arc::Outcome::Ok) return outcome;
        members_.push_back(member);
    }
    // The directory holds exactly the entries the end record counts.
    if (directory.remaining() != 0)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "the directory holds more than the %llu entries the end record counts",
                         arc::llu(end.entries));
    return setLimits(members_, end.directoryOffset);
}

arc::Outcome Directory::checkLocalHeader(arc::ByteSource& archive, Member& member, Bytes head) {
    const unsigned long long at = member.headerOffset;
    if (head.size() < kLocalSize)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "the local header at %llu does not fit in front of what follows it", at);
    const uint8_t* h = head.data();
    if (le32(h) != kLocalSignature)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "no local header signature at %llu, where the directory has one", at);
    const uint16_t flags = le16(h + 6);
    if (((flags ^ member.flags) & (kEncrypted | kDescriptor)) != 0)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "the local header at %llu has flags %04X, the directory %04X (encryption "
                         "or data descriptor)",
                         at, flags, member.flags);
    if (le16(h + 8) != member.method)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "the local header at %llu has method %u, the directory %u", at,
                         le16(h + 8), member.method);
    const uint32_t crc = le32(h + 14);
    uint64_t compressedSize = le32(h + 18), size = le32(h + 22);
    const size_t nameLength = le16(h + 26), extraLength = le16(h + 28);

    const uint64_t room = member.limit - member.headerOffset;
    const uint64_t headerSize = kLocalSize + nameLength + extraLength;
    if (headerSize > room || member.compressedSize > room - headerSize)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "the local header at %llu (%llu bytes) and %llu bytes of data overlap "
                         "what begins at %llu",
                         at, arc::llu(headerSize), arc::llu(member.compressedSize),
                         arc::llu(member.limit));
    member.dataOffset = member.headerOffset + headerSize;
    if (headerSize > head.size()) {
        header_.assign(head.begin(), head.end());
        header_.resize(static_cast<size_t>(headerSize));
        if (!archive.readAt(member.headerOffset + head.size(), header_.data() + head.size(),
                            header_.size() - head.size()))
            return arc::fail(arc::Outcome::ReadError, "the local header at %llu cannot be read",
                             at);
        head = header_;
    }
    const uint8_t* localName = head.data() + kLocalSize;
    if (nameLength != member.nameLength ||
        std::memcmp(localName, names_.data() + member.nameAt, nameLength) != 0)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "the local header at %llu names another file than the directory", at);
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
            return arc::fail(arc::Outcome::BrokenHeader,
                             "the local header at %llu: a size of all ones has no zip64 value", at);
    }
    if (crc != member.crc || size != member.size || compressedSize != member.compressedSize)
        return arc::fail(arc::Outcome::BrokenHeader,
                         "the local header at %llu has CRC-32 %08X and sizes %llu/%llu, the "
                         "directory %08X and %llu/%llu",
                         at, crc, arc::llu(size), arc::llu(compressedSize), member.crc,
                         arc::llu(member.size), arc::llu(member.compressedSize));
    return arc::Outcome::Ok;
}

} // namespace unzip
