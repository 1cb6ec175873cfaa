#include "archivers/unarj/arj_format.h"

#include "archivers/common/report.h"

#include "archivers/unarj/arj_archive.h"
#include "archivers/unarj/arj_member.h"

namespace arj {

namespace {

using arc::Outcome;

bool recognise(arc::ByteSource& src) {
    return holdsArchive(src);
}

// Every header and its CRC-32, and every member's data inside the file; nothing decoded.
Outcome checkStructure(arc::ByteSource& src) {
    return walkArchive(src, [](const Member&) { return Outcome::Ok; });
}

// The options of the command line ("-+ -y1 -hm1" and the like) change nothing in a test.
arc::TestResult test(arc::ByteSource& src, const arc::Command& /*command*/) {
    arc::TestResult result;
    MemberTester tester;
    result.outcome = walkArchive(src, [&](const Member& member) {
        switch (classify(member.header)) {
        case MemberKind::Data: {
            arc::beginMember(member.header.name, member.header.codePage());
            const Outcome tested = tester.test(src, member);
            if (tested == Outcome::Ok) arc::memberPassed();
            return tested;
        }
        case MemberKind::Skipped:
            ++result.skipped;
            return Outcome::Ok;
        case MemberKind::NoData:
            break;
        }
        return Outcome::Ok;
    });
    return result;
}

} // namespace

const arc::FormatDescriptor kArjFormat{100, recognise, checkStructure, test, kArjLead};

} // namespace arj
