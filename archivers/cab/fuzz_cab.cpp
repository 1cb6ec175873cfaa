// libFuzzer target: any bytes through CAB.DLL's three checks, from memory.
#include "archivers/cab/cab_format.h"

#include "archivers/common/report.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto src = arc::memorySource(data, size);
    arc::ReportScope report; // the reasons and member names are formatted as for a caller
    arc::recogniseArchive(cab::kCabFormat, *src);
    arc::checkArchiveStructure(cab::kCabFormat, *src);
    const arc::TestResult result =
        arc::testArchive(cab::kCabFormat, *src, arc::Command{{}, "fuzz"});
    (void)report.text(result.outcome);
    return 0;
}
