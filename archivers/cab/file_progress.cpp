#include "archivers/cab/file_progress.h"

#include "archivers/common/report.h"

#include <utility>

namespace cab {

namespace {

void beginFile(const File& file, const std::string& method) {
    arc::beginMember(file.name, file.codePage(), arc::MemberFacts{method, std::nullopt, file.size});
}

} // namespace

FileProgress::FileProgress(std::vector<const File*> files, std::string method)
    : files_(std::move(files)), method_(std::move(method)) {}

void FileProgress::start() {
    begin();
    reached(0);
}

void FileProgress::begin() {
    begun_ = next_ < files_.size();
    if (begun_)
        beginFile(*files_[next_], method_);
    else
        arc::endMember(); // what follows the last file belongs to none
}

void FileProgress::reached(uint64_t position) {
    while (next_ < files_.size() && files_[next_]->end() <= position) {
        arc::memberPassed();
        ++next_;
        begin();
    }
}

arc::Outcome FileProgress::failed(arc::Outcome outcome) {
    if (!arc::everyMemberWanted()) return outcome;
    const arc::Failure why = arc::lastFailure();
    const bool explained = why.outcome == outcome && why.reason;
    // A fault of no one file (the folder's block headers, or its stream behind its last file)
    // is kept as the failure it was, naming none; the files it leaves undecoded are listed below.
    if (!begun_) arc::memberDamaged(outcome);
    for (; next_ < files_.size(); ++next_) {
        if (!begun_) {
            beginFile(*files_[next_], method_);
            if (explained) arc::failAgain(why, outcome);
        }
        arc::memberDamaged(outcome);
        begun_ = false;
    }
    arc::endMember();
    return outcome;
}

} // namespace cab
