#include "archivers/unarj/arj_format.h"

#include "archivers/common/report.h"

#include "archivers/unarj/arj_archive.h"
#include "archivers/unarj/arj_member.h"

#include <memory>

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

// What each thread testing members keeps: its reader of the archive and its decoders.
struct Lane {
    explicit Lane(const arc::ByteSource& archive) : src(archive.clone()) {}
    std::unique_ptr<arc::ByteSource> src;
    MemberTester tester;
};

// The options of the command line ("-+ -y1 -hm1" and the like) change nothing in a test.
arc::TestResult test(arc::ByteSource& src, const arc::Command& /*command*/,
                     const arc::ThreadBudget& threads) {
    arc::TestResult result;
    arc::Lanes<Lane> lanes([&src] { return std::make_unique<Lane>(src); });
    arc::MemberPool pool(threads);
    result.outcome = pool.test([&] {
        return walkArchive(src, [&](const Member& member) {
            const Header& h = member.header;
            arc::MemberFacts facts{std::to_string(h.method), h.compressedSize, h.originalSize};
            switch (classify(h)) {
            case MemberKind::Data:
                return pool.add(
                    h.name, h.codePage(), h.compressedSize,
                    [&lanes, member](unsigned lane) {
                        Lane& own = lanes[lane];
                        return own.tester.test(*own.src, member);
                    },
                    std::move(facts));
            case MemberKind::Skipped:
                ++result.skipped;
                if ((h.flags & kGarbled) != 0)
                    return pool.skip(h.name, h.codePage(), std::move(facts),
                                     arc::Reason::Encrypted);
                return pool.skip(h.name, h.codePage(), std::move(facts), arc::Reason::UnknownMethod,
                                 {std::to_string(h.method)});
            case MemberKind::NoData:
                break;
            }
            return Outcome::Ok;
        });
    });
    return result;
}

} // namespace

const arc::FormatDescriptor kArjFormat{100, recognise, checkStructure, test, kArjLead};

} // namespace arj
