#pragma once
// What each archiver library adds to the common skeleton: its format's three checks and the
// rule of its first header; and the skeleton's checks over them, which the exports, the tests and
// the fuzz targets call.

#include "archivers/common/byte_source.h"
#include "archivers/common/command.h"
#include "archivers/common/member_pool.h"
#include "archivers/common/outcome.h"
#include "archivers/common/sfx_scan.h"

namespace arc {

struct FormatDescriptor {
    int16_t version; // x 100
    // Mode 0: the file holds an archive of this format (possibly behind a self-extractor stub).
    bool (*recognise)(ByteSource& src);
    // Mode 2: every header walked and checked, no data decoded.
    Outcome (*checkStructure)(ByteSource& src);
    // The test command: every member decoded and checked, on as many threads as `threads` allows
    // (MemberPool), with the result of testing them one after another.
    TestResult (*test)(ByteSource& src, const Command& command, const ThreadBudget& threads);
    // How the format's archives begin: whether a file claims the format, and where it starts.
    HeaderRule lead;
};

// The one rule for "this is my format, damaged": a file that claims the format (its first bytes,
// or the bytes behind its program, begin a header of it) is never "not an archive". Where the
// format found no archive in such a file, the damage at the claimed start is the outcome; a
// claimed start that is itself sound means the rest of the archive is missing (ReadError).
Outcome claimedOutcome(const FormatDescriptor& format, ByteSource& src, Outcome outcome);

// Mode 0: the file holds an archive of the format, or claims to.
bool recogniseArchive(const FormatDescriptor& format, ByteSource& src);
// Mode 2 and the test command, with the rule above applied.
Outcome checkArchiveStructure(const FormatDescriptor& format, ByteSource& src);
TestResult testArchive(const FormatDescriptor& format, ByteSource& src, const Command& command,
                       const ThreadBudget& threads = ThreadBudget(1));

} // namespace arc
