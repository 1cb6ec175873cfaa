// libFuzzer target: every check of the ZIP format over bytes in memory.
#include "archivers/unzip/zip_format.h"

#include "archivers/common/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto src = arc::memorySource(data, size);
    arc::ReportScope report; // the reasons and member names are formatted as for a caller
    const arc::Command command{{"-t"}, "fuzz"};
    arc::recogniseArchive(unzip::kZipFormat, *src);
    arc::checkArchiveStructure(unzip::kZipFormat, *src);
    const arc::TestResult result = arc::testArchive(unzip::kZipFormat, *src, command);
    (void)report.text(result.outcome);
    return 0;
}
