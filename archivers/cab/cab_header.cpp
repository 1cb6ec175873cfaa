/*
 * Parses one cabinet's header and tables into a Cabinet and stops with a reason at the first rule
 * broken. readCabinet checks the signature, the fixed header and the declared size, then passes a
 * Cursor bounded by that size to the readers of names, folders and files in turn. The order
 * matters: flags and reserve sizes steer the later reads, and file entries are checked against the
 * folders already read. Data offsets are checked last, because only then is the end of the tables
 * known.
 */
#include "archivers/cab/cab_header.h"

#include "archivers/common/le.h"

#include <algorithm>
#include <cstring>

namespace cab {

namespace {

using arc::fail;
using arc::Outcome;
using arc::Reason;

constexpr uint32_t kFolderEntrySize = 8;
// The fixed part only: a name follows each file entry, so entries differ in length and have to be
// read in order.
constexpr uint32_t kFileEntrySize = 16;
// A name holds at most 255 bytes and its NUL.
constexpr size_t kMaxName = 256;
// The largest header reserve a cabinet may declare.
constexpr uint16_t kMaxHeaderReserve = 60000;

// Reads the cabinet's bytes in order, never past its declared end.
class Cursor {
  public:
    Cursor(arc::ByteSource& src, uint32_t end) : src_(src), end_(end) {}
    uint64_t at() const { return at_; }
    // Accepts any position; one past the end makes the next read or skip fail. name() subtracts
    // the position from the end, so it may only be called while the position is within the
    // cabinet, as it is after a successful read.
    void seek(uint64_t at) { at_ = at; }
    bool read(void* dst, size_t len) {
        // The position moves only on success, so a failed read leaves it where it was.
        if (at_ + len > end_ || !src_.readAt(at_, dst, len)) return false;
        at_ += len;
        return true;
    }
    bool skip(size_t len) {
        if (at_ + len > end_) return false;
        at_ += len;
        return true;
    }
    // A NUL-terminated name of at most kMaxName bytes with its NUL.
    bool name(std::string& out) {
        char buf[kMaxName];
        // Takes what the longest name could need, cut to what is left of the cabinet: with 40
        // bytes left, 40 are read and the NUL must be among them.
        const size_t room = static_cast<size_t>(std::min<uint64_t>(kMaxName, end_ - at_));
        if (room == 0 || !src_.readAt(at_, buf, room)) return false;
        const void* nul = std::memchr(buf, '\0', room);
        if (!nul) return false;
        out.assign(buf, static_cast<size_t>(static_cast<const char*>(nul) - buf));
        // Only the name and its NUL are consumed, not the whole buffer: "a.txt" moves the position
        // on by 6.
        at_ += out.size() + 1;
        return true;
    }

  private:
    arc::ByteSource& src_;
    // Held in 64 bits although a cabinet's size has 32, so that at_ + len cannot wrap in the bound
    // checks.
    uint64_t end_;
    uint64_t at_ = 0;
};

// Each neighbour flagged has two strings, its file name and a disk name, the previous cabinet's
// pair first. The disk name is not kept, but must be read to reach the folder table behind it.
Outcome readNames(Cursor& in, Cabinet& cab) {
    std::string disk;
    if ((cab.flags & kPrevCabinet) != 0 && (!in.name(cab.prevName) || !in.name(disk)))
        return fail(Outcome::BrokenHeader, Reason::CabPrevNamesPastEnd);
    if ((cab.flags & kNextCabinet) != 0 && (!in.name(cab.nextName) || !in.name(disk)))
        return fail(Outcome::BrokenHeader, Reason::CabNextNamesPastEnd);
    return Outcome::Ok;
}

// Compression 0x1503 gives method 3 (LZX) and 0x15 = 21 window bits, which passes; 0x0E03 gives 14
// bits and is refused.
Outcome checkMethod(const Folder& folder, size_t index) {
    const unsigned window = folder.windowBits();
    switch (folder.method()) {
    case kStored:
    case kMszip:
        return Outcome::Ok;
    case kQuantum:
        if (window >= 10 && window <= 21) return Outcome::Ok;
        return fail(Outcome::BrokenHeader, Reason::CabQuantumWindowNone, {index, window});
    case kLzx:
        if (window >= 15 && window <= 21) return Outcome::Ok;
        return fail(Outcome::BrokenHeader, Reason::CabLzxWindowNone, {index, window});
    }
    // The method is a cast of four bits, so values 4 to 15 arrive here without matching an
    // enumerator.
    return fail(Outcome::BrokenHeader, Reason::CabCompressionTypeNone,
                {index, folder.compression & 0x000Fu});
}

Outcome readFolders(Cursor& in, uint16_t count, Cabinet& cab) {
    // The count is 16 bits, so reserving before the entries are known to exist is bounded at 65535
    // elements.
    cab.folders.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t entry[kFolderEntrySize];
        if (!in.read(entry, sizeof entry) || !in.skip(cab.folderReserve))
            return fail(Outcome::BrokenHeader, Reason::CabFolderTablePastEnd, {count});
        Folder folder{arc::le32(entry), arc::le16(entry + 4), arc::le16(entry + 6)};
        if (Outcome method = checkMethod(folder, i); method != Outcome::Ok) return method;
        cab.folders.push_back(folder);
    }
    return Outcome::Ok;
}

// Needs cab.folders and cab.flags already filled, as each entry is checked against both.
Outcome readFiles(Cursor& in, uint16_t count, Cabinet& cab) {
    cab.files.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t entry[kFileEntrySize];
        File file;
        if (!in.read(entry, sizeof entry) || !in.name(file.name))
            return fail(Outcome::BrokenHeader, Reason::CabFileEntryPastEnd, {i + 1, count});
        file.size = arc::le32(entry);
        file.folderOffset = arc::le32(entry + 4);
        file.folder = arc::le16(entry + 8);
        file.attributes = arc::le16(entry + 14);
        // For the reasons only; file.name keeps the stored bytes. The attributes must be set
        // before this, since codePage() depends on them.
        const std::string shown = arc::displayName(file.name, file.codePage());
        // Values from kContinuedFromPrev up are markers, not indices, and are left to the flag
        // checks below. With 3 folders, index 2 passes and 3 is refused.
        if (file.folder < kContinuedFromPrev && file.folder >= cab.folders.size())
            return fail(Outcome::BrokenHeader, Reason::CabFileFolderMissing,
                        {shown, file.folder, cab.folders.size()});
        const bool fromPrev = file.folder == kContinuedFromPrev || file.folder == kContinuedBoth;
        const bool toNext = file.folder == kContinuedToNext || file.folder == kContinuedBoth;
        if (fromPrev && (cab.flags & kPrevCabinet) == 0)
            return fail(Outcome::BrokenHeader, Reason::CabFileFromPrevUnnamed, {shown});
        if (toNext && (cab.flags & kNextCabinet) == 0)
            return fail(Outcome::BrokenHeader, Reason::CabFileToNextUnnamed, {shown});
        cab.files.push_back(std::move(file));
    }
    return Outcome::Ok;
}

// Every folder's data lies behind the tables and starts inside the cabinet.
Outcome checkFolderOffsets(const Cabinet& cab, uint64_t tablesEnd) {
    for (size_t i = 0; i < cab.folders.size(); ++i) {
        const Folder& folder = cab.folders[i];
        // A folder without blocks has no data here, so its offset is not checked.
        if (folder.blockCount == 0) continue;
        if (folder.dataOffset < tablesEnd)
            return fail(Outcome::BrokenHeader, Reason::CabFolderDataInTables,
                        {i, folder.dataOffset, tablesEnd});
        // Widened because the sum could wrap in 32 bits: 0xFFFFFFFC + 8 would give 4. Only room
        // for the first block's header is asked for here, not for its data.
        if (uint64_t{folder.dataOffset} + kDataHeaderSize > cab.size)
            return fail(Outcome::BrokenHeader, Reason::CabFolderDataPastEnd,
                        {i, folder.dataOffset, cab.size});
    }
    return Outcome::Ok;
}

} // namespace

const char* methodName(Method method) {
    switch (method) {
    case kStored:
        return "None";
    case kMszip:
        return "MSZIP";
    case kQuantum:
        return "Quantum";
    case kLzx:
        return "LZX";
    }
    return "?";
}

std::string methodText(const Folder& folder) {
    const Method method = folder.method();
    // checkMethod does not look at the window bits of these two, so they are not shown.
    if (method == kStored || method == kMszip) return methodName(method);
    return std::string(methodName(method)) + ":" + std::to_string(folder.windowBits());
}

// Judged by the file entries, not by the header flag: a cabinet may name a predecessor without any
// file continuing from it.
bool Cabinet::continuesFromPrev() const {
    return std::any_of(files.begin(), files.end(), [](const File& f) {
        return f.folder == kContinuedFromPrev || f.folder == kContinuedBoth;
    });
}

bool Cabinet::continuesToNext() const {
    return std::any_of(files.begin(), files.end(), [](const File& f) {
        return f.folder == kContinuedToNext || f.folder == kContinuedBoth;
    });
}

// With 3 folders, kContinuedToNext gives 2. There must be at least one folder, or size() - 1 would
// wrap to 65535.
uint16_t Cabinet::folderOf(const File& file) const {
    if (file.folder == kContinuedFromPrev || file.folder == kContinuedBoth) return 0;
    if (file.folder == kContinuedToNext) return static_cast<uint16_t>(folders.size() - 1);
    return file.folder;
}

bool looksLikeHeader(const uint8_t* bytes) {
    return std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

Outcome readCabinet(arc::ByteSource& src, Cabinet& cab) {
    // Clears what an earlier read left. After a failure the Cabinet may be partly filled.
    cab = Cabinet();
    uint8_t h[kFixedHeaderSize];
    const uint64_t available = src.size();
    // The signature is read on its own first, so that a cut cabinet is told from another kind of
    // file: 20 bytes that begin with it end in ReadError below, 3 bytes in NotArchive.
    if (available < sizeof kSignature || !src.readAt(0, h, sizeof kSignature) ||
        !looksLikeHeader(h))
        return Outcome::NotArchive;
    if (available < kFixedHeaderSize || !src.readAt(0, h, sizeof h))
        return fail(Outcome::ReadError, Reason::CabHeaderCut, {available, kFixedHeaderSize});
    cab.size = arc::le32(h + 8);
    const uint32_t filesAt = arc::le32(h + 16);
    const uint8_t minor = h[24], major = h[25];
    const uint16_t folderCount = arc::le16(h + 26);
    const uint16_t fileCount = arc::le16(h + 28);
    cab.flags = arc::le16(h + 30);
    cab.setId = arc::le16(h + 32);
    cab.index = arc::le16(h + 34);
    if (major != 1) return fail(Outcome::BrokenHeader, Reason::CabVersionUnknown, {major, minor});
    // Must hold before the Cursor is placed behind the fixed header, or it would start past its
    // end.
    if (cab.size < kFixedHeaderSize)
        return fail(Outcome::BrokenHeader, Reason::CabSizeTooSmall, {cab.size});
    // Bytes behind the cabinet's end are accepted; only a source shorter than the declared size is
    // refused.
    if (cab.size > available)
        return fail(Outcome::ReadError, Reason::CabCutShort, {cab.size, available});
    Cursor in(src, cab.size);
    in.seek(kFixedHeaderSize);
    // Without this flag the reserve sizes stay 0 and the names follow the fixed header directly.
    if ((cab.flags & kReservePresent) != 0) {
        uint8_t r[4];
        if (!in.read(r, sizeof r)) return fail(Outcome::BrokenHeader, Reason::CabReserveSizesCut);
        cab.headerReserve = arc::le16(r);
        cab.folderReserve = r[2];
        cab.dataReserve = r[3];
        if (cab.headerReserve > kMaxHeaderReserve)
            return fail(Outcome::BrokenHeader, Reason::CabHeaderReserveOverBound,
                        {cab.headerReserve, kMaxHeaderReserve});
        if (!in.skip(cab.headerReserve))
            return fail(Outcome::BrokenHeader, Reason::CabHeaderReservePastEnd,
                        {cab.headerReserve});
    }
    if (Outcome names = readNames(in, cab); names != Outcome::Ok) return names;
    // folderOf and CabinetSet::span rely on this when they take folders.size() - 1 as the last
    // folder.
    if (folderCount == 0) return fail(Outcome::BrokenHeader, Reason::CabNoFolders);
    if (fileCount == 0) return fail(Outcome::BrokenHeader, Reason::CabNoFiles);
    if (Outcome folders = readFolders(in, folderCount, cab); folders != Outcome::Ok) return folders;
    // A gap before the file table is allowed, an overlap is not. With one folder, no reserve and
    // no names, the folder table ends at 36 + 8 = 44, so 44 is the lowest offset accepted.
    if (filesAt < in.at())
        return fail(Outcome::BrokenHeader, Reason::CabFileTableInHeader, {filesAt, in.at()});
    in.seek(filesAt);
    if (Outcome files = readFiles(in, fileCount, cab); files != Outcome::Ok) return files;
    // The cursor now stands behind the last file's name, which is the end of the tables.
    return checkFolderOffsets(cab, in.at());
}

} // namespace cab
