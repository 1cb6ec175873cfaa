#pragma once
// The LZH format of UNLHA.DLL: finding the archive (behind a self-extractor stub too), walking
// its members, and testing each one's data through the LHA decoders of archivers/lhcodec.

#include "archivers/common/format.h"

namespace unlha {

// Version 1.00.
extern const arc::FormatDescriptor kLzhFormat;

} // namespace unlha
