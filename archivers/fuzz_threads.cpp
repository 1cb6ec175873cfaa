// libFuzzer target: the test of every format on four threads (members in parallel, bzip2 blocks,
// xz threads, under a memory account of 32 MiB) must give the outcome of the test on one.
#include "archivers/common/memory_account.h"
#include "archivers/common/report.h"
#include "archivers/unarj/arj_format.h"
#include "archivers/unlha/lzh_archive.h"
#include "archivers/unzip/zip_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

arc::Outcome testOn(const arc::FormatDescriptor& format, const uint8_t* data, size_t size,
                    unsigned threads) {
    auto src = arc::memorySource(data, size);
    arc::ReportScope report; // the reasons and member names are formatted as for a caller
    const arc::TestResult result =
        arc::testArchive(format, *src, arc::Command{{"-t"}, "fuzz"}, arc::ThreadBudget(threads));
    (void)report.text(result.outcome);
    return result.outcome;
}

} // namespace

// A small memory account, so that members whose dictionaries do not fit beside each other wait
// for each other here too.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    arc::memoryAccount().setLimit(uint64_t(32) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const arc::FormatDescriptor* format :
         {&unzip::kZipFormat, &unlha::kLzhFormat, &arj::kArjFormat}) {
        if (testOn(*format, data, size, 4) != testOn(*format, data, size, 1)) std::abort();
    }
    return 0;
}
