// UNARJ.DLL's exported calls: the five, and those of our own.
#include "archivers/common/exports.h"
#include "archivers/unarj/arj_format.h"

ARCHIVER_EXPORTS(arj::kArjFormat, UnarjGetRunning, UnarjCheckArchive, UnarjSetBackGroundMode,
                 UnarjGetVersion, Unarj, UnarjSetThreads)
ARCHIVER_TAP_EXPORTS(arj::kArjFormat, UnarjSetMemberTap, UnarjTestMemory)
