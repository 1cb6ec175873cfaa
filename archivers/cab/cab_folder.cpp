#include "archivers/cab/cab_folder.h"

#include "archivers/common/report.h"

#include <algorithm>

namespace cab {

namespace {

using arc::fail;
using arc::Outcome;
using arc::Reason;

std::vector<arc::ByteSource*> sourcesOf(const Span& span) {
    std::vector<arc::ByteSource*> sources;
    for (const Piece& piece : span)
        sources.push_back(piece.part->src.get());
    return sources;
}

Outcome checkPieces(const FolderPlan& plan) {
    const uint16_t compression = plan.entry().compression;
    for (const Piece& piece : plan.span)
        if (piece.part->cab.folders[piece.folder].compression != compression)
            return fail(Outcome::BrokenHeader, Reason::CabFolderPartCompressedOtherwise,
                        {plan.folder, piece.part->name,
                         arc::hex(piece.part->cab.folders[piece.folder].compression, 4),
                         arc::hex(compression, 4)});
    return Outcome::Ok;
}

std::string shown(const File& file) {
    return arc::displayName(file.name, file.codePage());
}

Outcome checkFiles(const FolderPlan& plan, const FolderLength& length) {
    for (const File* file : plan.files)
        if (file->end() > length.uncompressed)
            return fail(
                Outcome::BrokenHeader, Reason::CabFilePastFolder,
                {shown(*file), file->folderOffset, file->end(), plan.folder, length.uncompressed});
    std::vector<const File*> byStart = plan.files;
    std::sort(byStart.begin(), byStart.end(), [](const File* a, const File* b) {
        return a->folderOffset != b->folderOffset ? a->folderOffset < b->folderOffset
                                                  : a->end() < b->end();
    });
    const File* reach = nullptr; // of the files so far, the one that ends last
    for (const File* file : byStart) {
        if (reach && file->folderOffset < reach->end() && file->size > 0 &&
            (file->folderOffset != reach->folderOffset || file->size != reach->size))
            return fail(Outcome::BrokenHeader, Reason::CabFilesOverlap,
                        {shown(*reach), shown(*file), plan.folder, reach->folderOffset,
                         reach->end(), file->folderOffset, file->end()});
        if (!reach || file->end() > reach->end()) reach = file;
    }
    return Outcome::Ok;
}

} // namespace

uint64_t FolderPlan::storedEstimate() const {
    uint64_t bytes = 0;
    for (const Piece& piece : span) {
        const Cabinet& cab = piece.part->cab;
        const uint64_t from = cab.folders[piece.folder].dataOffset;
        const uint64_t to = piece.folder + 1u < cab.folders.size()
                                ? cab.folders[piece.folder + 1u].dataOffset
                                : cab.size;
        bytes += to > from ? to - from : 0;
    }
    return bytes;
}

std::vector<FolderPlan> filePlans(const Cabinet& cab) {
    std::vector<FolderPlan> plans(cab.folders.size());
    for (const File& file : cab.files)
        plans[cab.folderOf(file)].files.push_back(&file);
    for (uint16_t i = 0; i < plans.size(); ++i) {
        FolderPlan& plan = plans[i];
        plan.folder = i;
        plan.methodText = methodText(cab.folders[i]);
        std::stable_sort(plan.files.begin(), plan.files.end(),
                         [](const File* a, const File* b) { return a->end() < b->end(); });
    }
    return plans;
}

Outcome spanFolder(CabinetSet& set, FolderPlan& plan) {
    if (Outcome spanned = set.span(plan.folder, plan.span); spanned != Outcome::Ok) return spanned;
    return checkPieces(plan);
}

Outcome planFolders(CabinetSet& set, std::vector<FolderPlan>& plans) {
    plans = filePlans(set.main().cab);
    for (FolderPlan& plan : plans)
        if (Outcome spanned = spanFolder(set, plan); spanned != Outcome::Ok) return spanned;
    return Outcome::Ok;
}

Outcome checkFolder(const FolderPlan& plan, const std::vector<arc::ByteSource*>& sources,
                    FolderLength& length) {
    if (Outcome walked = folderLength(plan.span, sources, plan.folder, length);
        walked != Outcome::Ok)
        return walked;
    return checkFiles(plan, length);
}

Outcome checkFolder(const FolderPlan& plan) {
    FolderLength length;
    return checkFolder(plan, sourcesOf(plan.span), length);
}

Outcome FolderTester::decodeBlocks(const FolderPlan& plan,
                                   const std::vector<arc::ByteSource*>& sources,
                                   FileProgress& progress) {
    if (!block_) block_ = std::make_unique_for_overwrite<uint8_t[]>(kMaxBlockData);
    mszip_.reset();
    BlockWalker walker(plan.span, sources, plan.folder);
    Block block;
    Outcome walked;
    uint64_t position = 0;
    while (walker.next(block, walked)) {
        if (Outcome read = readBlock(block, sources, plan.span, plan.folder, block_.get());
            read != Outcome::Ok)
            return read;
        if (plan.method() == kMszip) {
            if (Outcome decoded = mszip_.block(block_.get(), block.size, block.uncompressed(),
                                               plan.folder, block.number);
                decoded != Outcome::Ok)
                return decoded;
        } else if (block.size != block.uncompressed()) {
            return fail(Outcome::BrokenData, Reason::CabStoredBlockSizeMismatch,
                        {plan.folder, block.number, block.size, block.uncompressed()});
        }
        position += block.uncompressed();
        progress.reached(position);
    }
    return walked;
}

Outcome FolderTester::test(const FolderPlan& plan) {
    FileProgress progress(plan.files, plan.methodText);
    const Outcome outcome = checkAndDecode(plan, progress);
    return outcome == Outcome::Ok ? outcome : progress.failed(outcome);
}

Outcome FolderTester::checkAndDecode(const FolderPlan& plan, FileProgress& progress) {
    // This thread's own readers of the set's cabinets.
    std::vector<std::unique_ptr<arc::ByteSource>> owned;
    std::vector<arc::ByteSource*> sources;
    for (const Piece& piece : plan.span) {
        owned.push_back(piece.part->src->clone());
        sources.push_back(owned.back().get());
    }
    // A fault of the folder's tables or block headers belongs to no one file of it.
    arc::endMember();
    FolderLength length;
    if (Outcome checked = checkFolder(plan, sources, length); checked != Outcome::Ok)
        return checked;
    progress.start();
    if (length.uncompressed == 0) return Outcome::Ok;
    switch (plan.method()) {
    case kStored:
    case kMszip:
        return decodeBlocks(plan, sources, progress);
    case kQuantum:
    case kLzx:
        if (!mspack_) mspack_ = std::make_unique<MspackDecoder>();
        return mspack_->decode(plan.span, sources, plan.folder, length.uncompressed, progress);
    }
    return fail(Outcome::BrokenHeader, Reason::CabFolderCompressionNone, {plan.folder});
}

} // namespace cab
