#include "check/known_reports.h"

#include "util/file_name.h"
#include <QCryptographicHash>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

uint64_t pathHash(const QString& path) {
    // 64 bits of a strong hash: two paths of one collection never share them in practice, and a
    // shared one is caught when the line is read again.
    const QByteArray digest =
        QCryptographicHash::hash(encodeFileName(path), QCryptographicHash::Blake2b_160);
    uint64_t h = 0;
    std::memcpy(&h, digest.constData(), sizeof h);
    return h;
}

bool isFinal(const ArchiveResult& r) {
    return r.verdict == ArchiveVerdict::Passed || r.verdict == ArchiveVerdict::Skipped;
}

} // namespace

KnownReports::~KnownReports() = default;

bool KnownReports::add(const QString& reportPath) {
    // By the name's own bytes: QFile would take the name as UTF-8.
    const int fd = ::open(encodeFileName(reportPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QByteArray line = file->readLine();
    const std::optional<ReportFormat> format = ReportReader::formatOf(line);
    if (!format) return false;
    ReportReader reader(*format);
    records_.reserve(records_.size() + size_t(file->size() / 256)); // a record is 300 bytes or so
    const auto index = uint32_t(reports_.size());
    qint64 offset = 0;
    for (; !line.isEmpty(); line = file->readLine()) {
        const qint64 at = offset;
        offset += line.size();
        if (line.endsWith('\n')) line.chop(1);
        const std::optional<ArchiveResult> r = reader.read(line);
        if (!r || !isFinal(*r) || r->depth < depth_ || !r->size || !r->modifiedNs) continue;
        records_[pathHash(r->path)] = Place{*r->size, *r->modifiedNs, index, at};
    }
    reports_.push_back(Report{std::move(file), *format, reader.columns()});
    return true;
}

std::optional<ArchiveResult> KnownReports::find(const QString& path,
                                                const FileIdentity& now) const {
    const auto it = records_.find(pathHash(path));
    if (it == records_.end()) return std::nullopt;
    const Place& place = it->second;
    const int64_t modifiedNs = now.modifiedSeconds * 1'000'000'000 + now.modifiedNanoseconds;
    if (place.size != now.size || place.modifiedNs != modifiedNs) return std::nullopt;
    const Report& report = reports_[place.report];
    if (!report.file->seek(place.offset)) return std::nullopt;
    QByteArray line = report.file->readLine();
    if (line.endsWith('\n')) line.chop(1);
    ReportReader reader(report.format);
    if (report.format == ReportFormat::Tsv) reader.read(report.columns.join(u'\t').toUtf8());
    std::optional<ArchiveResult> r = reader.read(line);
    if (!r || r->path != path) return std::nullopt;
    r->known = true;
    return r;
}
