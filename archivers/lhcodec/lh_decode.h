#pragma once
// The LHA decoders of liblhasa behind the skeleton's stream and sink. UNLHA.DLL decodes every
// LZH method through it; UNARJ.DLL decodes ARJ methods 1 to 3 with "-lh7-", whose 64 KiB window
// holds ARJ's 26 624-byte one, so the same bit stream decodes byte for byte.

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include <cstdint>

namespace arc {

// True when liblhasa has a decoder for the NUL-terminated method name ("-lh5-", "-lz4-"...).
bool lhCanDecode(const char* method);

// Decodes one member: compressed bytes come from `in`, exactly outSize decoded bytes go to
// `out`. liblhasa tells a broken stream only by giving nothing more, so:
//   Ok           all outSize bytes came out;
//   ReadError    the archive ended or failed to read inside `in`'s range before that;
//   MemberCrc    the decoder stopped short otherwise (broken data, or data too short);
//   OutOfMemory  the decoder could not be made;
//   NotArchive   a method that lhCanDecode refuses.
// When crc16 is given it receives LHA's CRC-16 of the bytes that came out, so a caller that
// checks that CRC need not compute it again.
Outcome lhDecode(const char* method, InputStream& in, uint64_t outSize, Sink& out,
                 uint16_t* crc16 = nullptr);

} // namespace arc
