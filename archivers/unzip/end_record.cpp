#include "archivers/unzip/end_record.h"
#include "archivers/unzip/le.h"

#include <algorithm>
#include <vector>

namespace unzip {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint64_t kCentralHeaderSize = 46;

// A directory holds its entries' headers; a count that cannot fit in it is not believed.
bool entriesFit(const EndRecord& end) {
    return end.entries <= end.directorySize / kCentralHeaderSize;
}

// Where the zip64 end record in front of a locator at `locatorAt` starts: right in front of it
// with no extensible data (44 bytes after its size field), or where the locator says with more.
// Nothing when no zip64 end record signature is at either place; `why` when one is there but its
// size field does not make it end at the locator.
std::optional<uint64_t> zip64RecordStart(arc::ByteSource& src, uint64_t locatorAt,
                                         uint64_t declaredAt, Refusal& why) {
    constexpr arc::Reason kSizeWrong = arc::Reason::Zip64EndSizeWrong;
    uint8_t head[12];
    const uint64_t plainAt = locatorAt - kZip64EndSize;
    if (src.readAt(plainAt, head, sizeof head) && le32(head) == kZip64EndSignature) {
        if (le64(head + 4) == kZip64EndSize - 12) return plainAt;
        why = kSizeWrong;
        return std::nullopt;
    }
    if (declaredAt < plainAt && src.readAt(declaredAt, head, sizeof head) &&
        le32(head) == kZip64EndSignature) {
        if (le64(head + 4) == locatorAt - declaredAt - 12) return declaredAt;
        why = kSizeWrong;
    }
    return std::nullopt;
}

// The classic end record's fields that the zip64 end record holds too: each is either its
// all-ones placeholder or the zip64 record's value.
Refusal classicContradicts(const uint8_t* e, const uint8_t* record) {
    struct Field {
        uint64_t classic, placeholder, zip64;
        arc::Reason why;
    };
    const Field fields[] = {
        {le16(e + 4), 0xFFFF, le32(record + 16), arc::Reason::EndDiskContradicts},
        {le16(e + 6), 0xFFFF, le32(record + 20), arc::Reason::EndDirectoryDiskContradicts},
        {le16(e + 8), 0xFFFF, le64(record + 24), arc::Reason::EndDiskEntriesContradict},
        {le16(e + 10), 0xFFFF, le64(record + 32), arc::Reason::EndEntriesContradict},
        {le32(e + 12), 0xFFFFFFFF, le64(record + 40), arc::Reason::EndDirectorySizeContradicts},
        {le32(e + 16), 0xFFFFFFFF, le64(record + 48), arc::Reason::EndDirectoryOffsetContradicts},
    };
    for (const Field& field : fields) {
        if (field.classic != field.placeholder && field.classic != field.zip64) return field.why;
    }
    return std::nullopt;
}

// The zip64 end record of the end record `e` at `endAt`: its locator lies right in front of the
// end record, the record itself in front of the locator. Its values count; those of `e` must be
// placeholders or agree. `why` tells why a record that is there was refused.
std::optional<EndRecord> zip64Record(arc::ByteSource& src, const uint8_t* e, uint64_t endAt,
                                     Refusal& why) {
    if (endAt < kZip64LocatorSize + kZip64EndSize) return std::nullopt;
    uint8_t locator[kZip64LocatorSize];
    const uint64_t locatorAt = endAt - kZip64LocatorSize;
    if (!src.readAt(locatorAt, locator, sizeof locator) || le32(locator) != kZip64LocatorSignature)
        return std::nullopt;
    const uint64_t declaredAt = le64(locator + 8);
    const std::optional<uint64_t> recordAt = zip64RecordStart(src, locatorAt, declaredAt, why);
    uint8_t record[kZip64EndSize];
    if (!recordAt || !src.readAt(*recordAt, record, sizeof record)) return std::nullopt;
    // An archive of one file: its zip64 record and its directory lie on disk 0 of 1 (some
    // writers count 0 disks), and that disk holds all its entries.
    if (le32(locator + 4) != 0 || le32(locator + 16) > 1 || le32(record + 16) != 0 ||
        le32(record + 20) != 0) {
        why = arc::Reason::Zip64EndOtherDisk;
        return std::nullopt;
    }
    if (le64(record + 24) != le64(record + 32)) {
        why = arc::Reason::Zip64EndSplitEntries;
        return std::nullopt;
    }
    if ((why = classicContradicts(e, record))) return std::nullopt;
    EndRecord end{0, le64(record + 48), le64(record + 40), le64(record + 32)};
    if (declaredAt > *recordAt || end.directoryOffset > declaredAt ||
        end.directorySize > declaredAt - end.directoryOffset) {
        why = arc::Reason::Zip64EndDirectoryMisplaced;
        return std::nullopt;
    }
    if (!entriesFit(end)) {
        why = arc::Reason::Zip64EndEntriesOverRoom;
        return std::nullopt;
    }
    end.shift = *recordAt - declaredAt;
    return end;
}

std::optional<EndRecord> recordAt(arc::ByteSource& src, const uint8_t* e, uint64_t endAt,
                                  Refusal& why) {
    // A zip64 end record in front of this one holds the archive's values.
    if (auto end = zip64Record(src, e, endAt, why)) return end;
    if (why) return std::nullopt;
    const uint64_t entries = le16(e + 10);
    const uint64_t size = le32(e + 12);
    const uint64_t offset = le32(e + 16);
    // Disk 0 of one, holding all the entries.
    if (le16(e + 4) != 0 || le16(e + 6) != 0) {
        why = arc::Reason::EndOtherDisk;
        return std::nullopt;
    }
    if (le16(e + 8) != entries) {
        why = arc::Reason::EndSplitEntries;
        return std::nullopt;
    }
    // The directory ends where the end record (or a zip64 record) begins; whatever lies in front
    // of it beyond the declared offset is the shift.
    uint64_t directoryEnd = endAt;
    if (endAt >= kZip64LocatorSize) {
        uint8_t locator[4];
        if (src.readAt(endAt - kZip64LocatorSize, locator, 4) &&
            le32(locator) == kZip64LocatorSignature && endAt >= kZip64LocatorSize + kZip64EndSize)
            directoryEnd = endAt - kZip64LocatorSize - kZip64EndSize;
    }
    if (size > directoryEnd || offset > directoryEnd - size) {
        why = arc::Reason::EndDirectoryMisplaced;
        return std::nullopt;
    }
    const EndRecord end{directoryEnd - size - offset, offset, size, entries};
    if (!entriesFit(end)) {
        why = arc::Reason::EndEntriesOverRoom;
        return std::nullopt;
    }
    return end;
}

} // namespace

std::optional<EndRecord> findEndRecord(arc::ByteSource& src, Refusal* refusal) {
    if (refusal) refusal->reset();
    const uint64_t fileSize = src.size();
    if (fileSize < kEndSize) return std::nullopt;
    const uint64_t tailAt = fileSize - std::min<uint64_t>(fileSize, kEndSize + kMaxComment);
    std::vector<uint8_t> tail(static_cast<size_t>(fileSize - tailAt));
    if (!src.readAt(tailAt, tail.data(), tail.size())) return std::nullopt;

    // From the end backwards: the last end record in the file is the archive's; a signature
    // inside a comment or member data further in front is never reached first.
    Refusal refused;
    for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        if (le32(&tail[i]) != kEndSignature) continue;
        Refusal why;
        if (auto end = recordAt(src, &tail[i], tailAt + i, why)) return end;
        // A refused record whose comment ends where the file ends is the archive's own.
        if (!refused && i + kEndSize + le16(&tail[i + 20]) == tail.size()) refused = why;
    }
    if (refusal) *refusal = refused;
    return std::nullopt;
}

} // namespace unzip
