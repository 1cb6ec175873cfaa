// The five calls of UNLHA.DLL.
#include "archivers/common/exports.h"
#include "archivers/unlha/lzh_archive.h"

using unlha::kLzhFormat;

ARCHIVER_EXPORTS(kLzhFormat, UnLhaGetRunning, UnLhaCheckArchive, UnLhaSetBackGroundMode,
                 UnlhaGetVersion, Unlha, UnLhaSetThreads)
ARCHIVER_TAP_EXPORTS(kLzhFormat, UnLhaSetMemberTap, UnLhaTestMemory)
