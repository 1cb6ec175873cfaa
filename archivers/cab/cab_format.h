#pragma once
// CAB.DLL's format: the three checks the skeleton's exports call.

#include "archivers/common/format.h"

namespace cab {

extern const arc::FormatDescriptor kCabFormat;

} // namespace cab
