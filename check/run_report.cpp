/*
 * Keeps a run's results in a vector and finds them by binary search over log lines or through a
 * hash from path to index; returned pointers lead into the vector, so a later add or clear can
 * invalidate them.
 */
#include "check/run_report.h"

#include <algorithm>

void RunReport::clear() {
    archives_.clear();
    byPath_.clear();
}

void RunReport::add(const ArchiveResult& result, qsizetype firstLine, qsizetype endLine) {
    // Taken before the push, the size is the new element's index; a repeated path leads to its
    // latest result.
    byPath_.insert(result.path, archives_.size());
    archives_.push_back(Archive{result, firstLine, endLine});
}

const ArchiveResult* RunReport::atLine(qsizetype line) const {
    const auto after =
        std::upper_bound(archives_.begin(), archives_.end(), line,
                         [](qsizetype l, const Archive& a) { return l < a.firstLine; });
    if (after == archives_.begin()) return nullptr;
    const Archive& a = *std::prev(after);
    return line < a.endLine ? &a.result : nullptr;
}

const ArchiveResult* RunReport::forPath(const QString& path) const {
    const auto it = byPath_.constFind(path);
    return it == byPath_.constEnd() ? nullptr : &archives_[*it].result;
}

QStringList RunReport::checkedPaths() const {
    QStringList paths;
    for (const Archive& a : archives_)
        if (a.result.verdict != ArchiveVerdict::Unchecked) paths << a.result.path;
    return paths;
}

QByteArray RunReport::text(ReportFormat format) const {
    // With no archives added, the report is the header alone.
    QByteArray text = reportHeader(format);
    for (const Archive& a : archives_)
        text += reportLine(a.result, format);
    return text;
}
