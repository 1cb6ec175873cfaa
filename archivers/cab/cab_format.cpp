#include "archivers/cab/cab_format.h"

#include "archivers/cab/cab_folder.h"
#include "archivers/cab/file_progress.h"
#include "archivers/common/report.h"

#include <memory>

namespace cab {

namespace {

using arc::Outcome;

bool claimsHeader(arc::ByteSource& src, uint64_t offset) {
    uint8_t id[sizeof kSignature];
    return src.readAt(offset, id, sizeof id) && looksLikeHeader(id);
}

// The cabinet starting at `offset`, seen from its first byte.
std::unique_ptr<arc::ByteSource> cabinetAt(arc::ByteSource& src, uint64_t offset) {
    return arc::subSource(src.clone(), offset, src.size() - offset);
}

Outcome checkHeaderAt(arc::ByteSource& src, uint64_t offset) {
    Cabinet cab;
    const Outcome read = readCabinet(*cabinetAt(src, offset), cab);
    return read == Outcome::NotArchive ? Outcome::BrokenHeader : read;
}

const arc::HeaderRule kCabLead{sizeof kSignature, looksLikeHeader, claimsHeader, checkHeaderAt,
                               claimsHeader};

std::string fileName(const std::string& path) {
    if (path.empty()) return "the cabinet";
    return arc::displayName(path.substr(path.rfind('/') + 1), arc::CodePage::UnixOrDos);
}

// The cabinet of the file (at its start or behind a self-extractor's program), opened as the
// first of its set.
Outcome openSet(arc::ByteSource& src, std::unique_ptr<CabinetSet>& set) {
    const arc::ArchiveStart start = arc::findArchiveStart(src, kCabLead);
    if (start.outcome != Outcome::Ok) return start.outcome;
    auto view = cabinetAt(src, start.offset);
    Cabinet cab;
    if (Outcome read = readCabinet(*view, cab); read != Outcome::Ok) return read;
    set = std::make_unique<CabinetSet>(std::move(view), std::move(cab), fileName(src.path()));
    return Outcome::Ok;
}

// A folder whose cabinets could not all be had (a part of the set missing, damaged or of
// another set), in a report of every member: its files are listed in their place as damaged,
// with why.
Outcome unspanned(const FolderPlan& plan, Outcome outcome, const arc::Failure& why) {
    arc::endMember(); // the reason belongs to the folder, not to its first file
    arc::failAgain(why, outcome);
    return FileProgress(plan.files, plan.methodText).failed(outcome);
}

bool recognise(arc::ByteSource& src) {
    return arc::findArchiveStart(src, kCabLead).outcome == Outcome::Ok;
}

// The header, the tables, the set's links and every data block's header; nothing decoded.
Outcome checkStructure(arc::ByteSource& src) {
    std::unique_ptr<CabinetSet> set;
    if (Outcome opened = openSet(src, set); opened != Outcome::Ok) return opened;
    std::vector<FolderPlan> plans;
    if (Outcome planned = planFolders(*set, plans); planned != Outcome::Ok) return planned;
    for (const FolderPlan& plan : plans)
        if (Outcome checked = checkFolder(plan); checked != Outcome::Ok) return checked;
    return Outcome::Ok;
}

// The options of the command line change nothing in a test. Folders are independent streams,
// so each is one member of the pool; its files are listed as its stream passes their ends. The
// cabinets of the set a folder needs are found as the walk reaches it, so that with every member
// asked for a part missing fails only the folders that need it.
arc::TestResult test(arc::ByteSource& src, const arc::Command& /*command*/,
                     const arc::ThreadBudget& threads) {
    std::unique_ptr<CabinetSet> set;
    if (Outcome opened = openSet(src, set); opened != Outcome::Ok) return {opened, 0};
    std::vector<FolderPlan> plans = filePlans(set->main().cab);
    arc::TestResult result;
    arc::Lanes<FolderTester> lanes([] { return std::make_unique<FolderTester>(); });
    arc::MemberPool pool(threads);
    result.outcome = pool.test([&] {
        for (FolderPlan& plan : plans) {
            const Outcome spanned = spanFolder(*set, plan);
            if (spanned != Outcome::Ok && !arc::everyMemberWanted()) return spanned;
            arc::MemberPool::Test test = [&lanes, &plan](unsigned lane) {
                return lanes[lane].test(plan);
            };
            if (spanned != Outcome::Ok)
                test = [&plan, spanned, why = arc::lastFailure()](unsigned) {
                    return unspanned(plan, spanned, why);
                };
            const File* first = plan.files.empty() ? nullptr : plan.files.front();
            const Outcome added = pool.add(first ? first->name : std::string(),
                                           first ? first->codePage() : arc::CodePage::ShiftJis,
                                           plan.storedEstimate(), std::move(test));
            if (added != Outcome::Ok) return added;
        }
        return Outcome::Ok;
    });
    return result;
}

} // namespace

const arc::FormatDescriptor kCabFormat{100, recognise, checkStructure, test, kCabLead};

} // namespace cab
