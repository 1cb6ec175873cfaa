/*
 * Translates between outcomes and 16-bit result codes. The switch is the only table: the way back
 * encodes each failure in turn and compares, so a changed code needs no second edit. A test result
 * uses it for failures and otherwise returns its skipped count.
 */
#include "archivers/common/outcome.h"

#include "archivers/common/result_codes.h"
#include <algorithm>

namespace arc {

int16_t resultCode(Outcome outcome) {
    switch (outcome) {
    case Outcome::Ok:
        return 0;
    case Outcome::CannotOpen:
        return returned(kCannotOpen);
    case Outcome::ReadError:
        return returned(kReadError);
    case Outcome::NotArchive:
        return returned(kNotArchive);
    case Outcome::BrokenHeader:
        return returned(kBrokenHeader);
    case Outcome::HeaderChecksum:
        return returned(kHeaderChecksum);
    case Outcome::MemberCrc:
        return returned(kMemberCrc);
    case Outcome::BrokenData:
        return returned(kBrokenData);
    case Outcome::OutOfMemory:
        return returned(kOutOfMemory);
    case Outcome::BadCommand:
        return returned(kBadCommand);
    }
    // Not reached for a valid enumerator; an out-of-range value is still a failure, never a pass.
    return returned(kBrokenHeader);
}

Outcome outcomeOfCode(int16_t code) {
    // A new failure must join this list, or its code reads as BrokenData. Ok is left out, so 0
    // does too.
    for (Outcome outcome : {Outcome::CannotOpen, Outcome::ReadError, Outcome::NotArchive,
                            Outcome::BrokenHeader, Outcome::HeaderChecksum, Outcome::MemberCrc,
                            Outcome::BrokenData, Outcome::OutOfMemory, Outcome::BadCommand}) {
        if (resultCode(outcome) == code) return outcome;
    }
    return Outcome::BrokenData;
}

int16_t resultCode(const TestResult& result) {
    if (result.outcome != Outcome::Ok) return resultCode(result.outcome);
    // The cap keeps the count from turning negative: 40000 would otherwise be cast to -25536.
    return static_cast<int16_t>(std::min<uint32_t>(result.skipped, 32767));
}

} // namespace arc
