#pragma once
// UNZIP.DLL's format: ZIP archives, self-extractors included, read from their central directory and
// local headers.

#include "archivers/common/format.h"

namespace unzip {

extern const arc::FormatDescriptor kZipFormat;

} // namespace unzip
