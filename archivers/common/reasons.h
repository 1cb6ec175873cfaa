/*
 * Holds the list of failure reasons as one macro, so that the enum here and the lookup table in
 * reasons.cpp are expanded from the same rows and cannot drift apart. A failure travels as a
 * Reason and a vector of ready-made strings. englishText takes the Reason's row and puts the
 * strings into its sentence, while reasonOf leads from a stored identifier back to the Reason. The
 * position of a row in the list is both its enum value and its index in the table, and the lookups
 * rest on that.
 */
#pragma once
// Why a library's check failed, as the report names it: a stable identifier for each reason and
// its parameters (offsets, sizes, expected and found values, written by the library as text), so
// that no name and no value can change what a reader takes the reason to be. The texts a person
// reads are made from the identifier and the parameters: the English ones below, which the
// program shows and the libraries' own tests read; other languages key their texts on the same
// identifiers. An identifier once given keeps its meaning; a reason that changes gets a new one.
// One, `text`, has no words of its own: its parameter is the English of a reason that an archive
// inside a member gave through a library whose identifiers this one does not know (tapped_sink).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arc {

// X(Name, "identifier", number of parameters, "English text, {1} for the first parameter")
#define ARC_REASONS(X)                                                                             \
    X(ExtensionTooSmall, "extension-too-small", 3,                                                 \
      "header at {1}: extended header at {2} has size {3}, too small")                             \
    X(ExtensionPastPackedSize, "extension-past-packed-size", 2,                                    \
      "header at {1}: extended header at {2} runs past the packed size")                           \
    X(ExtensionsOverBound, "extensions-over-bound", 2,                                             \
      "header at {1}: its extended headers run past {2} bytes")                                    \
    X(ExtensionPastFileEnd, "extension-past-file-end", 2,                                          \
      "header at {1}: extended header at {2} runs past the end of the file")                       \
    X(ExtensionUnreadable, "extension-unreadable", 1,                                              \
      "header at {1}: cannot read extended header")                                                \
    X(ExtensionsNoEnd, "extensions-no-end", 2,                                                     \
      "header at {1}: its extended headers from {2} do not end inside the file")                   \
    X(ExtensionsPastPackedSize, "extensions-past-packed-size", 2,                                  \
      "header at {1}: its extended headers run past the packed size or {2} bytes")                 \
    X(HeaderCut, "header-cut", 1, "header at {1}: the file ends inside the header")                \
    X(HeaderSizeTooSmall, "header-size-too-small", 2,                                              \
      "header at {1}: header size {2} is too small")                                               \
    X(HeaderChecksumMismatch, "header-checksum-mismatch", 3,                                       \
      "header at {1}: checksum is 0x{2}, the header says 0x{3}")                                   \
    X(NameLengthPastHeader, "name-length-past-header", 3,                                          \
      "header at {1}: name length {2} does not fit the header size {3}")                           \
    X(ExtensionInHeaderTooSmall, "extension-in-header-too-small", 3,                               \
      "header at {1}: extended header at +{2} has size {3}, too small")                            \
    X(ExtensionPastHeader, "extension-past-header", 4,                                             \
      "header at {1}: extended header at +{2} (size {3}) runs past the header's size {4}")         \
    X(HeaderCrcExtensionTooSmall, "header-crc-extension-too-small", 1,                             \
      "header at {1}: header CRC extension too small")                                             \
    X(HeaderCrc16Mismatch, "header-crc16-mismatch", 3,                                             \
      "header at {1}: header CRC is 0x{2}, the header says 0x{3}")                                 \
    X(Level2HeaderCut, "level2-header-cut", 1,                                                     \
      "level 2 header at {1}: the file ends inside the header")                                    \
    X(Level2HeaderSizeTooSmall, "level2-header-size-too-small", 2,                                 \
      "level 2 header at {1}: header size {2} is too small")                                       \
    X(Level2HeaderCutSized, "level2-header-cut-sized", 2,                                          \
      "level 2 header at {1}: the file ends inside the header (size {2})")                         \
    X(Level3HeaderCut, "level3-header-cut", 1,                                                     \
      "level 3 header at {1}: the file ends inside the header")                                    \
    X(Level3SizeWidth, "level3-size-width", 2,                                                     \
      "level 3 header at {1}: size-field width {2}, not 4")                                        \
    X(Level3HeaderSizeUnbelievable, "level3-header-size-unbelievable", 2,                          \
      "level 3 header at {1}: header size {2} is not believed")                                    \
    X(Level3HeaderCutSized, "level3-header-cut-sized", 2,                                          \
      "level 3 header at {1}: the file ends inside the header (size {2})")                         \
    X(HeaderLevelUnknown, "header-level-unknown", 2, "header at {1}: level {2}, not 0 to 3")       \
    X(EndMarkThenData, "end-mark-then-data", 2,                                                    \
      "header at {1}: an end mark before any member, but data follows at {2}")                     \
    X(EndMarkThenBytes, "end-mark-then-bytes", 2,                                                  \
      "header at {1}: an end mark before any member, then {2} more bytes")                         \
    X(FirstMemberDataCut, "first-member-data-cut", 3,                                              \
      "header at {1}: the file ends inside the member's data ({2} bytes from {3})")                \
    X(ReadFailed, "read-failed", 1, "cannot read at {1}")                                          \
    X(HeaderSizeZero, "header-size-zero", 1, "header at {1}: header size 0")                       \
    X(DataDoesNotDecode, "data-does-not-decode", 3, "{1} data ({2} bytes at {3}) does not decode") \
    X(LengthMismatch, "length-mismatch", 2, "{1} bytes decoded, the header says {2}")              \
    X(Crc16Mismatch, "crc16-mismatch", 2, "CRC-16 of the data is 0x{1}, the header says 0x{2}")    \
    X(MethodDataDoesNotDecode, "method-data-does-not-decode", 3,                                   \
      "method {1} data ({2} bytes at {3}) does not decode")                                        \
    X(Crc32Mismatch, "crc32-mismatch", 2, "CRC-32 of the data is {1}, the header says {2}")        \
    X(FirstHeaderNotMain, "first-header-not-main", 2,                                              \
      "header at {1}: the first header is no main header (file type {2})")                         \
    X(DataEndsEarly, "data-ends-early", 0,                                                         \
      "the compressed data ends before the original size is decoded")                              \
    X(MatchPastOriginalSize, "match-past-original-size", 0,                                        \
      "a match runs past the member's original size")                                              \
    X(MatchBeforeFirstByte, "match-before-first-byte", 0,                                          \
      "a match reaches before the member's first byte")                                            \
    X(DataBytesUnread, "data-bytes-unread", 2,                                                     \
      "the compressed data ends with {1} of its {2} packed bytes unread")                          \
    X(HeaderLeadCut, "header-lead-cut", 1, "header at {1}: the file ends inside its id and size")  \
    X(HeaderIdMissing, "header-id-missing", 1, "header at {1}: no header id 60 EA")                \
    X(BasicHeaderTooLarge, "basic-header-too-large", 3,                                            \
      "header at {1}: basic header size {2} is over {3}")                                          \
    X(BasicHeaderCut, "basic-header-cut", 1,                                                       \
      "header at {1}: the file ends inside the basic header")                                      \
    X(ExtensionSizeCut, "extension-size-cut", 1,                                                   \
      "extended header at {1}: the file ends inside its size")                                     \
    X(ExtensionSizePastFileEnd, "extension-size-past-file-end", 2,                                 \
      "extended header at {1}: size {2} runs past the end of the file")                            \
    X(ExtensionReadFailed, "extension-read-failed", 1, "extended header at {1}: cannot read")      \
    X(ExtensionCrcCut, "extension-crc-cut", 1, "extended header at {1}: cut inside its CRC-32")    \
    X(ExtensionCrc32Mismatch, "extension-crc32-mismatch", 3,                                       \
      "extended header at {1}: CRC-32 is {2}, the header says {3}")                                \
    X(HeaderCrc32Mismatch, "header-crc32-mismatch", 3,                                             \
      "header at {1}: CRC-32 is {2}, the header says {3}")                                         \
    X(FirstHeaderSizeWrong, "first-header-size-wrong", 4,                                          \
      "header at {1}: first header size {2} does not fit ({3} to {4})")                            \
    X(NameCommentPastHeader, "name-comment-past-header", 1,                                        \
      "header at {1}: name and comment do not end inside the header")                              \
    X(EndMarkerNotMainHeader, "end-marker-not-main-header", 1,                                     \
      "header at {1}: an end marker, not a main header")                                           \
    X(SearchBudgetSpent, "search-budget-spent", 1,                                                 \
      "no sound header of the format before the search had read {1} bytes of candidates")          \
    X(NoArchiveFound, "no-archive-found", 1,                                                       \
      "no header of the format at the start of the file, behind a program, or as a sound header "  \
      "in its first {1} bytes")                                                                    \
    X(NoFileNamed, "no-file-named", 0, "no file named")                                            \
    X(OpenFailed, "open-failed", 1, "cannot open the file: {1}")                                   \
    X(NotRegularFile, "not-regular-file", 0, "not a regular file")                                 \
    X(OutOfMemory, "out-of-memory", 0, "out of memory")                                            \
    X(UnexpectedFailure, "unexpected-failure", 0, "unexpected failure while reading")              \
    X(ArchiveCutShort, "archive-cut-short", 1,                                                     \
      "the archive starts at {1}, but its end was not found: the file is cut short")               \
    X(LocalHeaderCut, "local-header-cut", 1, "local header at {1}: the file ends inside it")       \
    X(LocalHeaderNameCut, "local-header-name-cut", 1,                                              \
      "local header at {1}: the file ends inside its name or extra field")                         \
    X(NoEndRecord, "no-end-record", 0, "no end of central directory record in the last 64 KiB")    \
    X(LocalHeaderUnreadable, "local-header-unreadable", 1,                                         \
      "the local header at {1} cannot be read")                                                    \
    X(DataLongerThanDirectory, "data-longer-than-directory", 1,                                    \
      "its data decodes to more than the {1} bytes the directory says")                            \
    X(LengthMismatchDirectory, "length-mismatch-directory", 2,                                     \
      "{1} bytes decoded, the directory says {2}")                                                 \
    X(Crc32MismatchDirectory, "crc32-mismatch-directory", 2,                                       \
      "CRC-32 of the data is {1}, the directory says {2}")                                         \
    X(DirectoryEntryUnreadable, "directory-entry-unreadable", 1,                                   \
      "directory entry {1} cannot be read")                                                        \
    X(DirectoryEntryCut, "directory-entry-cut", 1, "the directory ends inside its entry {1}")      \
    X(DirectoryEntrySignature, "directory-entry-signature", 1,                                     \
      "directory entry {1} does not begin with its signature")                                     \
    X(DirectoryEntryZip64Missing, "directory-entry-zip64-missing", 1,                              \
      "directory entry {1}: a size or offset of all ones has no zip64 value")                      \
    X(DirectoryEntriesOverCount, "directory-entries-over-count", 1,                                \
      "the directory holds more than the {1} entries the end record counts")                       \
    X(LocalHeaderShared, "local-header-shared", 1,                                                 \
      "two entries name the same local header, at {1}")                                            \
    X(LocalHeaderPastDirectory, "local-header-past-directory", 3,                                  \
      "directory entry {1}: its local header at {2} lies past the directory at {3}")               \
    X(MemberOverlapsNext, "member-overlaps-next", 4,                                               \
      "directory entry {1}: its local header at {2} and {3} bytes of data overlap what begins at " \
      "{4}")                                                                                       \
    X(DirectoryChanged, "directory-changed", 0, "the directory changed while it was read")         \
    X(LocalHeaderOverlapsNext, "local-header-overlaps-next", 1,                                    \
      "the local header at {1} does not fit in front of what follows it")                          \
    X(LocalHeaderSignature, "local-header-signature", 1,                                           \
      "no local header signature at {1}, where the directory has one")                             \
    X(LocalHeaderFlagsDiffer, "local-header-flags-differ", 3,                                      \
      "the local header at {1} has flags {2}, the directory {3} (encryption or data descriptor)")  \
    X(LocalHeaderMethodDiffers, "local-header-method-differs", 3,                                  \
      "the local header at {1} has method {2}, the directory {3}")                                 \
    X(LocalMemberOverlapsNext, "local-member-overlaps-next", 4,                                    \
      "the local header at {1} ({2} bytes) and {3} bytes of data overlap what begins at {4}")      \
    X(LocalHeaderNameDiffers, "local-header-name-differs", 1,                                      \
      "the local header at {1} names another file than the directory")                             \
    X(LocalHeaderZip64Missing, "local-header-zip64-missing", 1,                                    \
      "the local header at {1}: a size of all ones has no zip64 value")                            \
    X(LocalHeaderFieldsDiffer, "local-header-fields-differ", 7,                                    \
      "the local header at {1} has CRC-32 {2} and sizes {3}/{4}, the directory {5} and {6}/{7}")   \
    X(DataEndsEarlySized, "data-ends-early-sized", 1,                                              \
      "the compressed data ends before the original size is decoded ({1} bytes)")                  \
    X(StoredLengthMismatch, "stored-length-mismatch", 2,                                           \
      "stored data of {1} bytes, the original size is {2}")                                        \
    X(DataBytesLeft, "data-bytes-left", 1,                                                         \
      "the compressed data ends with {1} of its packed bytes unread")                              \
    X(MemberDataUnreadable, "member-data-unreadable", 0, "its data cannot be read")                \
    X(DataEndsInsideStream, "data-ends-inside-stream", 0, "its data ends before its stream does")  \
    X(StreamEndsInsideData, "stream-ends-inside-data", 1,                                          \
      "its stream ends {1} bytes before its data does")                                            \
    X(MethodIdInvalid, "method-id-invalid", 2, "header at {1}: \"{2}\" is no method id")           \
    X(MemberDataCut, "member-data-cut", 1, "header at {1}: the file ends inside its data")         \
    X(DamagedCodeTables, "damaged-code-tables", 2,                                                 \
      "the compressed data is damaged at byte {1} of {2}: a block's code tables mean nothing")     \
    X(DamagedNoLengthCode, "damaged-no-length-code", 2,                                            \
      "the compressed data is damaged at byte {1} of {2}: no literal or length code starts there") \
    X(DamagedNoPositionCode, "damaged-no-position-code", 2,                                        \
      "the compressed data is damaged at byte {1} of {2}: no position code starts there")          \
    X(DamagedMatchPastWindow, "damaged-match-past-window", 2,                                      \
      "the compressed data is damaged at byte {1} of {2}: a match reaches farther back than the "  \
      "method's window")                                                                           \
    X(DamagedMatchPastSize, "damaged-match-past-size", 2,                                          \
      "the compressed data is damaged at byte {1} of {2}: a match runs past the member's "         \
      "original size")                                                                             \
    X(DamagedMatchPastDictionary, "damaged-match-past-dictionary", 2,                              \
      "the compressed data is damaged at byte {1} of {2}: a match reaches farther back than the "  \
      "method's dictionary")                                                                       \
    X(Zip64EndSizeWrong, "zip64-end-size-wrong", 0,                                                \
      "the zip64 end record's size field does not make it end where its locator begins")           \
    X(EndDiskContradicts, "end-disk-contradicts", 0,                                               \
      "the end record's disk number contradicts the zip64 end record's")                           \
    X(EndDirectoryDiskContradicts, "end-directory-disk-contradicts", 0,                            \
      "the end record's disk of the directory contradicts the zip64 end record's")                 \
    X(EndDiskEntriesContradict, "end-disk-entries-contradict", 0,                                  \
      "the end record's count of entries on this disk contradicts the zip64 end record's")         \
    X(EndEntriesContradict, "end-entries-contradict", 0,                                           \
      "the end record's count of entries contradicts the zip64 end record's")                      \
    X(EndDirectorySizeContradicts, "end-directory-size-contradicts", 0,                            \
      "the end record's directory size contradicts the zip64 end record's")                        \
    X(EndDirectoryOffsetContradicts, "end-directory-offset-contradicts", 0,                        \
      "the end record's directory offset contradicts the zip64 end record's")                      \
    X(Zip64EndOtherDisk, "zip64-end-other-disk", 0,                                                \
      "the zip64 end record or its locator names another disk than this one")                      \
    X(Zip64EndSplitEntries, "zip64-end-split-entries", 0,                                          \
      "the zip64 end record counts other entries on this disk than in the archive")                \
    X(Zip64EndDirectoryMisplaced, "zip64-end-directory-misplaced", 0,                              \
      "the zip64 end record's directory does not lie in front of it")                              \
    X(Zip64EndEntriesOverRoom, "zip64-end-entries-over-room", 0,                                   \
      "the zip64 end record counts more entries than its directory can hold")                      \
    X(EndOtherDisk, "end-other-disk", 0, "the end record names another disk than this one")        \
    X(EndSplitEntries, "end-split-entries", 0,                                                     \
      "the end record counts other entries on this disk than in the archive")                      \
    X(EndDirectoryMisplaced, "end-directory-misplaced", 0,                                         \
      "the end record's directory (its offset and size) does not lie in front of it")              \
    X(EndEntriesOverRoom, "end-entries-over-room", 0,                                              \
      "the end record counts more entries than its directory can hold")                            \
    X(Encrypted, "encrypted", 0, "encrypted")                                                      \
    X(UnknownMethod, "unknown-method", 1,                                                          \
      "stored with method {1}, which this library does not decode")                                \
    X(NestedDepth, "nested-depth", 2,                                                              \
      "not looked into: an archive {1} levels down, past the limit (Nested_Depth {2})")            \
    X(NestedSize, "nested-size", 1,                                                                \
      "not looked into: larger than {1} MiB, the limit for one archive inside another "            \
      "(Nested_Size)")                                                                             \
    X(NestedMembers, "nested-members", 1,                                                          \
      "not decoded: {1} members inside archives were looked into, the limit (Nested_Members)")     \
    X(NestedBytes, "nested-bytes", 1,                                                              \
      "not decoded: {1} MiB were decoded inside archives, the limit (Nested_Bytes)")               \
    X(NestedSelf, "nested-self", 0, "not looked into again: it is the very archive that holds it") \
    X(NestedNoMemoryToKeep, "nested-no-memory-to-keep", 0,                                         \
      "not looked into: no memory to keep it")                                                     \
    X(NestedNoMemoryToRead, "nested-no-memory-to-read", 0,                                         \
      "not looked into: no memory to read it")                                                     \
    X(NestedNoMemoryToTest, "nested-no-memory-to-test", 0,                                         \
      "not looked into: no memory to test it")                                                     \
    X(NestedSkipped, "nested-skipped", 1, "{1} members skipped")                                   \
    X(NestedNoReason, "nested-no-reason", 0, "no reason given")                                    \
    X(CabBlockHeaderPastEnd, "cab-block-header-past-end", 4,                                       \
      "folder {1}, data block {2}: its header at {3} in \"{4}\" runs past the cabinet's end")      \
    X(CabBlockDataOverBound, "cab-block-data-over-bound", 6,                                       \
      "folder {1}, data block {2} (at {3} in \"{4}\"): {5} bytes of data are over {6}")            \
    X(CabBlockDecodedOverBound, "cab-block-decoded-over-bound", 6,                                 \
      "folder {1}, data block {2} (at {3} in \"{4}\"): {5} bytes decoded are over {6}")            \
    X(CabBlockPastEnd, "cab-block-past-end", 6,                                                    \
      "folder {1}, data block {2} (at {3} in \"{4}\"): its {5} bytes run past the cabinet's end "  \
      "at {6}")                                                                                    \
    X(CabBlockEmptyNotContinued, "cab-block-empty-not-continued", 4,                               \
      "folder {1}, data block {2} (at {3} in \"{4}\"): it decodes to no bytes and does not go on " \
      "in a next cabinet")                                                                         \
    X(CabBlockPartsOverBound, "cab-block-parts-over-bound", 7,                                     \
      "folder {1}, data block {2}: its {3} parts (from {4} in \"{5}\") hold {6} bytes, over {7}")  \
    X(CabBlockUnreadable, "cab-block-unreadable", 2,                                               \
      "folder {1}, data block {2}: its data cannot be read")                                       \
    X(CabBlockChecksumMismatch, "cab-block-checksum-mismatch", 6,                                  \
      "folder {1}, data block {2} (at {3} in \"{4}\"): checksum {5}, the block says {6}")          \
    X(CabFolderPartCompressedOtherwise, "cab-folder-part-compressed-otherwise", 4,                 \
      "folder {1}: its part in \"{2}\" is compressed otherwise (type {3}, not {4})")               \
    X(CabFilePastFolder, "cab-file-past-folder", 5,                                                \
      "file \"{1}\": bytes {2} to {3} of folder {4}, which holds {5}")                             \
    X(CabFilesOverlap, "cab-files-overlap", 7,                                                     \
      "files \"{1}\" and \"{2}\" overlap in folder {3} (bytes {4} to {5} and {6} to {7})")         \
    X(CabStoredBlockSizeMismatch, "cab-stored-block-size-mismatch", 4,                             \
      "folder {1}, data block {2}: {3} bytes stored, the block says {4}")                          \
    X(CabFolderCompressionNone, "cab-folder-compression-none", 1,                                  \
      "folder {1}: a compression type that is none")                                               \
    X(CabPrevNamesPastEnd, "cab-prev-names-past-end", 0,                                           \
      "cabinet header: the names of the previous cabinet and its disk do not end inside the "      \
      "cabinet")                                                                                   \
    X(CabNextNamesPastEnd, "cab-next-names-past-end", 0,                                           \
      "cabinet header: the names of the next cabinet and its disk do not end inside the cabinet")  \
    X(CabQuantumWindowNone, "cab-quantum-window-none", 2,                                          \
      "folder {1}: a Quantum window of 2^{2} bytes is none")                                       \
    X(CabLzxWindowNone, "cab-lzx-window-none", 2,                                                  \
      "folder {1}: an LZX window of 2^{2} bytes is none")                                          \
    X(CabCompressionTypeNone, "cab-compression-type-none", 2,                                      \
      "folder {1}: compression type {2} is none")                                                  \
    X(CabFolderTablePastEnd, "cab-folder-table-past-end", 1,                                       \
      "the folder table ({1} folders) runs past the cabinet's end")                                \
    X(CabFileEntryPastEnd, "cab-file-entry-past-end", 2,                                           \
      "file {1} of {2}: its entry runs past the cabinet's end")                                    \
    X(CabFileFolderMissing, "cab-file-folder-missing", 3,                                          \
      "file \"{1}\": folder {2}, of {3} folders")                                                  \
    X(CabFileFromPrevUnnamed, "cab-file-from-prev-unnamed", 1,                                     \
      "file \"{1}\" continues from a previous cabinet, and the header names none")                 \
    X(CabFileToNextUnnamed, "cab-file-to-next-unnamed", 1,                                         \
      "file \"{1}\" continues in a next cabinet, and the header names none")                       \
    X(CabFolderDataInTables, "cab-folder-data-in-tables", 3,                                       \
      "folder {1}: its data at {2} starts inside the tables, which end at {3}")                    \
    X(CabFolderDataPastEnd, "cab-folder-data-past-end", 3,                                         \
      "folder {1}: its data at {2} lies past the cabinet's end at {3}")                            \
    X(CabHeaderCut, "cab-header-cut", 2,                                                           \
      "the file ends inside the cabinet header ({1} of {2} bytes)")                                \
    X(CabVersionUnknown, "cab-version-unknown", 2,                                                 \
      "cabinet header: version {1}.{2} is none we know")                                           \
    X(CabSizeTooSmall, "cab-size-too-small", 1,                                                    \
      "cabinet header: a cabinet of {1} bytes is too small")                                       \
    X(CabCutShort, "cab-cut-short", 2,                                                             \
      "the cabinet is {1} bytes long, and the file holds {2} of them: it is cut short")            \
    X(CabReserveSizesCut, "cab-reserve-sizes-cut", 0,                                              \
      "cabinet header: its reserve sizes are cut off")                                             \
    X(CabHeaderReserveOverBound, "cab-header-reserve-over-bound", 2,                               \
      "cabinet header: a header reserve of {1} bytes is over {2}")                                 \
    X(CabHeaderReservePastEnd, "cab-header-reserve-past-end", 1,                                   \
      "cabinet header: its reserve of {1} bytes runs past the cabinet's end")                      \
    X(CabNoFolders, "cab-no-folders", 0, "cabinet header: the cabinet lists no folders")           \
    X(CabNoFiles, "cab-no-files", 0, "cabinet header: the cabinet lists no files")                 \
    X(CabFileTableInHeader, "cab-file-table-in-header", 2,                                         \
      "the file table at {1} starts inside the header or the folder table, which end at {2}")      \
    X(CabNextMissing, "cab-next-missing", 2,                                                       \
      "\"{1}\" goes on in the next cabinet \"{2}\" of its set, which is not beside it")            \
    X(CabPrevMissing, "cab-prev-missing", 2,                                                       \
      "\"{1}\" goes on in the previous cabinet \"{2}\" of its set, which is not beside it")        \
    X(CabNextNoCabinet, "cab-next-no-cabinet", 1,                                                  \
      "the next cabinet \"{1}\" of the set is no cabinet")                                         \
    X(CabPrevNoCabinet, "cab-prev-no-cabinet", 1,                                                  \
      "the previous cabinet \"{1}\" of the set is no cabinet")                                     \
    X(CabNextDamaged, "cab-next-damaged", 1,                                                       \
      "the next cabinet \"{1}\" of the set is damaged in its header or tables")                    \
    X(CabPrevDamaged, "cab-prev-damaged", 1,                                                       \
      "the previous cabinet \"{1}\" of the set is damaged in its header or tables")                \
    X(CabNextOtherSet, "cab-next-other-set", 5,                                                    \
      "the next cabinet \"{1}\" is number {2} of set {3}, not number {4} of set {5}")              \
    X(CabPrevOtherSet, "cab-prev-other-set", 5,                                                    \
      "the previous cabinet \"{1}\" is number {2} of set {3}, not number {4} of set {5}")          \
    X(CabNextNotContinuing, "cab-next-not-continuing", 2,                                          \
      "the next cabinet \"{1}\" does not continue the folder split with \"{2}\"")                  \
    X(CabPrevNotContinuing, "cab-prev-not-continuing", 2,                                          \
      "the previous cabinet \"{1}\" does not continue the folder split with \"{2}\"")              \
    X(CabFolderBlocksOverBound, "cab-folder-blocks-over-bound", 2,                                 \
      "folder {1}: {2} data blocks are more than a folder holds")                                  \
    X(CabDecoderOutOfMemory, "cab-decoder-out-of-memory", 1, "out of memory for the {1} decoder")  \
    X(CabDecoderRefusesFolder, "cab-decoder-refuses-folder", 2,                                    \
      "folder {1}: the {2} decoder takes no folder like it")                                       \
    X(CabStreamDoesNotDecode, "cab-stream-does-not-decode", 6,                                     \
      "folder {1}: its {2} data breaks in data block {3} of {4}: the stream does not decode ({5} " \
      "of {6} bytes decoded)")                                                                     \
    X(CabStreamBreaksFormat, "cab-stream-breaks-format", 6,                                        \
      "folder {1}: its {2} data breaks in data block {3} of {4}: the stream breaks a rule of its " \
      "format ({5} of {6} bytes decoded)")                                                         \
    X(CabStreamEndsTooSoon, "cab-stream-ends-too-soon", 6,                                         \
      "folder {1}: its {2} data breaks in data block {3} of {4}: the stream ends too soon ({5} "   \
      "of {6} bytes decoded)")                                                                     \
    X(CabDecoderFailed, "cab-decoder-failed", 6,                                                   \
      "folder {1}: its {2} data breaks in data block {3} of {4}: the decoder failed ({5} of {6} "  \
      "bytes decoded)")                                                                            \
    X(CabStreamEndsEarly, "cab-stream-ends-early", 6,                                              \
      "folder {1}: its {2} data breaks in data block {3} of {4}: it ends early ({5} of {6} bytes " \
      "decoded)")                                                                                  \
    X(CabMszipMarkMissing, "cab-mszip-mark-missing", 2,                                            \
      "folder {1}, data block {2}: it does not begin with the MSZIP mark \"CK\"")                  \
    X(CabInflaterNoDictionary, "cab-inflater-no-dictionary", 0,                                    \
      "the inflater takes no dictionary")                                                          \
    X(CabDeflateBroken, "cab-deflate-broken", 3,                                                   \
      "folder {1}, data block {2}: its deflate data is broken after {3} bytes decoded")            \
    X(CabBlockDecodesToMore, "cab-block-decodes-to-more", 4,                                       \
      "folder {1}, data block {2}: it decodes to more than {3} bytes, the block says {4}")         \
    X(CabBlockDecodesToFewer, "cab-block-decodes-to-fewer", 4,                                     \
      "folder {1}, data block {2}: it decodes to {3} bytes, the block says {4}")                   \
    X(Text, "text", 1, "{1}")

// The values run from 0 without gaps, because no enumerator is given a number of its own;
// reasonInfo uses them directly as indexes, so an explicit value or a gap would make it return the
// wrong row or read past the table. The numbers are not stable: ExtensionTooSmall is 0 and
// ExtensionPastPackedSize is 1, and a row put in front of them would make them 1 and 2. Whatever
// outlives the build should therefore keep the identifier string, not the number. The 16-bit type
// leaves room for 65536 rows. As the enum is scoped, short names such as Text and Encrypted do not
// spill into the namespace.
enum class Reason : uint16_t {
// Keeps the first column of a row and drops the other three, so the HeaderCut row becomes just
// "HeaderCut,"; the comma left after the last row is allowed in an enum. ARC_REASON_INFO in
// reasons.cpp takes the same four columns and turns that row into {Reason::HeaderCut,
// "header-cut", 1, "..."}. A macro handed to ARC_REASONS has to accept exactly four arguments, so
// a new column means changing both of these together with the rows. Commas within a quoted text do
// not split it into more arguments, and a text written as several adjacent literals still counts
// as one.
#define ARC_REASON_ENUM(name, id, params, english) name,
    // The whole list is a single logical line, which sets rules for editing it. Each row but the
    // last ends in a backslash, which has to be the final character of its line; a row added at
    // the end needs one put after the row that was last before. A comment with two slashes cannot
    // stand between the rows: lines are joined before comments are removed, so it would swallow
    // all the rows after it. A row left out this way vanishes from the enum and from the table
    // alike, and shows only where its name is used.
    ARC_REASONS(ARC_REASON_ENUM)
#undef ARC_REASON_ENUM
};

// One row of the table, filled by position from the macro's columns, so the order of these fields
// is part of the format: reason, identifier, parameter count, English text. Swapping the two
// strings would still compile and would exchange identifiers and sentences without any warning. A
// row owns no memory. Both pointers lead to string literals, which live as long as the program, so
// a copied row remains usable and is cheap to make.
struct ReasonInfo {
    // Equal to the row's own index in the table, since enum and table are expanded in the same
    // order. reasonOf returns this field once it has found a row by its identifier, and so needs
    // no arithmetic on positions. For the first row it is ExtensionTooSmall, whose value is 0,
    // matching index 0.
    Reason reason;
    // The key that reasonOf looks for. The caller's side of the comparison is a string_view, so
    // the characters are compared and not the addresses; with two plain pointers it would be the
    // addresses. The match is exact in case and length: "header-cut" finds HeaderCut, but
    // "Header-Cut" and "header-cut-" find nothing. Identifiers have to be unique, which the
    // compiler does not check: of two rows with the same one, the scan would return the first, and
    // the second could no longer be reached from its identifier.
    const char* id;
    // How many strings belong to the reason, which is also the highest placeholder number in its
    // English text: CabFilesOverlap has 7 and uses {1} to {7}, while OutOfMemory has 0 and uses
    // none. englishText does not consult this field; it goes by the length of the vector it is
    // given, so a wrong count here neither fails to compile nor changes the English. Whoever edits
    // a text has to keep the count in step by hand. Surplus strings are ignored, since no
    // placeholder asks for them.
    size_t params;
    // Placeholders have one digit, so a reason can show at most nine parameters: "{10}" and "{0}"
    // are copied as they stand. They may come in any order or repeat, as each is looked up by its
    // number. Parameters go in untouched, so a text and the code that supplies its values must
    // agree on form. The CRC-16 texts write "0x{2}" and want bare digits, the CRC-32 texts add no
    // prefix, and "2^{2}" with "15" as second parameter gives "2^15". An inserted value is not
    // scanned again, so a file name that contains "{2}" is shown as it is.
    const char* english;
};

// Every reason, in declaration order.
const std::vector<ReasonInfo>& allReasons();
// Takes constant time, as the enum value is the index: Reason::ExtensionPastPackedSize, value 1,
// gives the second row. The index is not checked against the table, so the argument must be one of
// the declared enumerators; a Reason cast from an arbitrary number could read past the end. An
// identifier that comes from outside should go through reasonOf, which can answer that it knows
// none. The reference points into a constant table that is built on first use and does not change
// afterwards, so it can be kept without a copy while the program runs.
const ReasonInfo& reasonInfo(Reason reason);
// The reason of an identifier, or nothing for one this build does not know.
std::optional<Reason> reasonOf(std::string_view id);

// The English text of a reason with its parameters put in; a parameter it lacks stays "{N}".
std::string englishText(Reason reason, const std::vector<std::string>& params);

} // namespace arc
