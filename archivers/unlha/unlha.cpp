// The calls of UNLHA.DLL: the five, and those of our own.
#include "archivers/common/exports.h"
#include "archivers/unlha/lzh_archive.h"

using unlha::kLzhFormat;

ARCHIVER_EXPORTS(kLzhFormat, UnLhaGetRunning, UnLhaCheckArchive, UnLhaSetBackGroundMode,
                 UnlhaGetVersion, Unlha, UnLhaSetThreads)
ARCHIVER_TAP_EXPORTS(kLzhFormat, UnLhaSetMemberTap, UnLhaTestMemory)
