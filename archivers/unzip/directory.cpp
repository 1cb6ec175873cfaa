#include "archivers/unzip/directory.h"
#include "archivers/unzip/le.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

namespace unzip {

namespace {

constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// Most local headers' names and extra fields fit in this, so one read gets the whole header.
constexpr size_t kLocalReadAhead = 512;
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

class Walker {
  public:
    Walker(arc::ByteSource& archive, const EndRecord& end)
        : archive_(archive), directory_(archive, end.directoryOffset, end.directorySize),
          directoryOffset_(end.directoryOffset) {}

    arc::Outcome entry(Member& member);
    bool directoryUsedUp() const { return directory_.remaining() == 0; }

  private:
    arc::Outcome localHeader(Member& member, Bytes name);
    arc::Outcome shortRead(const arc::InputStream& in) const {
        return in.failed() ? arc::Outcome::ReadError : arc::Outcome::BrokenHeader;
    }

    arc::ByteSource& archive_;
    arc::InputStream directory_;
    uint64_t directoryOffset_;
    std::vector<uint8_t> central_; // an entry's name, extra field and comment
    std::vector<uint8_t> local_;   // a local header with its name and extra field
};

arc::Outcome Walker::entry(Member& member) {
    uint8_t h[kCentralSize];
    if (directory_.read(h, kCentralSize) != kCentralSize) return shortRead(directory_);
    if (le32(h) != kCentralSignature) return arc::Outcome::BrokenHeader;
    const size_t nameLength = le16(h + 28), extraLength = le16(h + 30);
    central_.resize(nameLength + extraLength + le16(h + 32));
    if (directory_.read(central_.data(), central_.size()) != central_.size())
        return shortRead(directory_);
    const Bytes name(central_.data(), nameLength);
    const Bytes extra(central_.data() + nameLength, extraLength);

    member = {};
    member.flags = le16(h + 8);
    member.method = le16(h + 10);
    member.crc = le32(h + 16);
    member.compressedSize = le32(h + 20);
    member.size = le32(h + 24);
    member.headerOffset = le32(h + 42);
    Zip64Values zip64(findExtra(extra, kZip64ExtraId));
    if (!zip64.widen(member.size) || !zip64.widen(member.compressedSize) ||
        !zip64.widen(member.headerOffset))
        return arc::Outcome::BrokenHeader;
    return localHeader(member, name);
}

// The local header must be there, in front of the directory, with the entry's name, method and
// flags; its CRC-32 and sizes must be the entry's unless they follow the data in a descriptor.
arc::Outcome Walker::localHeader(Member& member, Bytes name) {
    if (member.headerOffset > directoryOffset_ ||
        directoryOffset_ - member.headerOffset < kLocalSize)
        return arc::Outcome::BrokenHeader;
    const uint64_t room = directoryOffset_ - member.headerOffset;
    local_.resize(static_cast<size_t>(std::min<uint64_t>(room, kLocalSize + kLocalReadAhead)));
    if (!archive_.readAt(member.headerOffset, local_.data(), local_.size()))
        return arc::Outcome::ReadError;
    const uint8_t* h = local_.data();
    if (le32(h) != kLocalSignature) return arc::Outcome::BrokenHeader;
    const uint16_t flags = le16(h + 6);
    if (((flags ^ member.flags) & (kEncrypted | kDescriptor)) != 0 || le16(h + 8) != member.method)
        return arc::Outcome::BrokenHeader;
    const uint32_t crc = le32(h + 14);
    uint64_t compressedSize = le32(h + 18), size = le32(h + 22);
    const size_t nameLength = le16(h + 26), extraLength = le16(h + 28);

    const uint64_t headerSize = kLocalSize + nameLength + extraLength;
    if (headerSize > room || member.compressedSize > room - headerSize)
        return arc::Outcome::BrokenHeader;
    member.dataOffset = member.headerOffset + headerSize;
    if (headerSize > local_.size()) {
        const size_t have = local_.size();
        local_.resize(static_cast<size_t>(headerSize));
        if (!archive_.readAt(member.headerOffset + have, local_.data() + have, headerSize - have))
            return arc::Outcome::ReadError;
    }
    const uint8_t* localName = local_.data() + kLocalSize;
    if (nameLength != name.size() || std::memcmp(localName, name.data(), nameLength) != 0)
        return arc::Outcome::BrokenHeader;
    if ((flags & kDescriptor) != 0) return arc::Outcome::Ok;

    // A local zip64 field holds both sizes, the uncompressed one first (writers that stream
    // put one there while the directory keeps 32-bit sizes); they must be the entry's.
    const auto zip64 = findExtra(Bytes(localName + nameLength, extraLength), kZip64ExtraId);
    if (zip64 && zip64->size() >= 16) {
        if (size == kAllOnes) size = le64(zip64->data());
        if (compressedSize == kAllOnes) compressedSize = le64(zip64->data() + 8);
    } else {
        Zip64Values values(zip64);
        if (!values.widen(size) || !values.widen(compressedSize)) return arc::Outcome::BrokenHeader;
    }
    if (crc != member.crc || size != member.size || compressedSize != member.compressedSize)
        return arc::Outcome::BrokenHeader;
    return arc::Outcome::Ok;
}

// Each member's local header and data, in the order they lie in the archive, end before the
// next member's header begins.
bool overlap(const std::vector<Member>& members) {
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    spans.reserve(members.size());
    for (const Member& m : members)
        spans.emplace_back(m.headerOffset, m.dataOffset + m.compressedSize);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].second > spans[i].first) return true;
    }
    return false;
}

} // namespace

arc::Outcome readMembers(arc::ByteSource& archive, const EndRecord& end,
                         std::vector<Member>& members) {
    members.clear();
    Walker walker(archive, end);
    // Each entry is read before it is kept: nothing is reserved by the count the record claims.
    for (uint64_t i = 0; i < end.entries; ++i) {
        Member member;
        const arc::Outcome outcome = walker.entry(member);
        if (outcome != arc::Outcome::Ok) return outcome;
        members.push_back(member);
    }
    // The directory holds exactly the entries the end record counts.
    if (!walker.directoryUsedUp() || overlap(members)) return arc::Outcome::BrokenHeader;
    return arc::Outcome::Ok;
}

} // namespace unzip
