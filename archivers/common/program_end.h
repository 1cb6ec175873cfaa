#pragma once
// Where a self-extractor's program ends, by what its own header says: the archive of a
// self-extractor follows its program. Known are MS-DOS programs (and Windows PE programs behind
// their MS-DOS stub), ELF programs and X68000 ".X" programs; PMarc's CP/M self-extractor is
// known as a program whose end it does not tell.

#include "archivers/common/byte_source.h"
#include <cstdint>
#include <optional>

namespace arc {

// The first two bytes are a program's mark ("MZ" or "ZM", ELF's 0x7F 'E', "HU"), or the file
// begins with the stub of PMarc's CP/M self-extractor: such a file is a program, whatever else
// its first bytes look like.
bool isProgram(ByteSource& src);

// The size of the program the file begins with, when its header tells it and the size lies
// within the file; nothing for a file that is no program, a kind whose size we do not compute
// (NE, LE programs), or a header whose size is past the end of the file.
std::optional<uint64_t> programEnd(ByteSource& src);

} // namespace arc
