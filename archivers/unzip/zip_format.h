#pragma once
// UNZIP.DLL's format: ZIP archives, self-extractors included, opened with libzip.

#include "archivers/common/format.h"

namespace unzip {

extern const arc::FormatDescriptor kZipFormat;

} // namespace unzip
