#include "archivers/cab/file_progress.h"

#include "archivers/common/report.h"

namespace cab {

FileProgress::FileProgress(std::vector<const File*> files) : files_(std::move(files)) {
    begin();
    reached(0);
}

void FileProgress::begin() {
    if (next_ < files_.size())
        arc::beginMember(files_[next_]->name, files_[next_]->codePage());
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

} // namespace cab
