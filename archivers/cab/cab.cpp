// CAB.DLL's five exported calls, and the thread budget of our own.
#include "archivers/cab/cab_format.h"
#include "archivers/common/exports.h"

ARCHIVER_EXPORTS(cab::kCabFormat, CabGetRunning, CabCheckArchive, CabSetBackGroundMode,
                 CabGetVersion, Cab, CabSetThreads)
