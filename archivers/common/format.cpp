#include "archivers/common/format.h"

#include "archivers/common/report.h"

namespace arc {

Outcome claimedOutcome(const FormatDescriptor& format, ByteSource& src, Outcome outcome) {
    if (outcome != Outcome::NotArchive) return outcome;
    ReasonKeeper keeper;
    const ArchiveStart start = findArchiveStart(src, format.lead);
    if (!start.claimed) return Outcome::NotArchive;
    keeper.commit();
    if (start.outcome != Outcome::Ok) return start.outcome;
    return fail(Outcome::ReadError, arc::Reason::ArchiveCutShort, {start.offset});
}

bool recogniseArchive(const FormatDescriptor& format, ByteSource& src) {
    return format.recognise(src) ||
           claimedOutcome(format, src, Outcome::NotArchive) != Outcome::NotArchive;
}

Outcome checkArchiveStructure(const FormatDescriptor& format, ByteSource& src) {
    return claimedOutcome(format, src, format.checkStructure(src));
}

TestResult testArchive(const FormatDescriptor& format, ByteSource& src, const Command& command,
                       const ThreadBudget& threads) {
    TestResult result = format.test(src, command, threads);
    result.outcome = claimedOutcome(format, src, result.outcome);
    return result;
}

} // namespace arc
