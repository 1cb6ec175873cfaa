// libFuzzer target: any bytes through UNLHA.DLL's three checks, from a memory source.
#include "archivers/unlha/lzh_archive.h"

#include "archivers/common/report.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto src = arc::memorySource(data, size);
    arc::ReportScope report; // the reasons and member names are formatted as for a caller
    arc::recogniseArchive(unlha::kLzhFormat, *src);
    (void)arc::checkArchiveStructure(unlha::kLzhFormat, *src);
    const arc::TestResult result =
        arc::testArchive(unlha::kLzhFormat, *src, arc::Command{{}, "fuzz"});
    (void)report.text(result.outcome);
    return 0;
}
