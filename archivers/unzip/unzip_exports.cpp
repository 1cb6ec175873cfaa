// The calls of UNZIP.DLL: the five, and those of our own.
#include "archivers/common/exports.h"
#include "archivers/unzip/zip_format.h"

ARCHIVER_EXPORTS(unzip::kZipFormat, UnZipGetRunning, UnZipCheckArchive, UnZipSetBackGroundMode,
                 UnZipGetVersion, UnZip, UnZipSetThreads)
ARCHIVER_TAP_EXPORTS(unzip::kZipFormat, UnZipSetMemberTap, UnZipTestMemory)
