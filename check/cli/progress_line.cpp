/*
 * Counts finished archives and rewrites one status line in place. Each finished archive updates
 * the counters first and draws only when 250 ms have passed since the last drawing, so a skipped
 * drawing loses no figures. The counters are plain members, so calls that finish an archive or
 * clear the line must not overlap.
 */
#include "check/cli/progress_line.h"

#include <cmath>

namespace {

// Often enough to see it move, seldom enough to cost nothing on a fast run.
constexpr auto kRedraw = std::chrono::milliseconds(250);

// Rounds up, so time still left never shows as 0: 3601 s becomes 61 minutes, shown as 1 h 1 min.
QString timeLeft(double seconds) {
    if (seconds < 60) return QStringLiteral("%1 s left").arg(std::ceil(seconds));
    if (seconds < 3600) return QStringLiteral("%1 min left").arg(std::ceil(seconds / 60));
    const int minutes = int(std::ceil(seconds / 60));
    return QStringLiteral("%1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

} // namespace

QString ProgressLine::text(int64_t done, std::optional<int64_t> total, int64_t failed, double bytes,
                           double seconds) {
    QString line = QString::number(done);
    if (total) line += QStringLiteral(" of %1").arg(*total);
    line += (done == 1 && !total ? QStringLiteral(" archive") : QStringLiteral(" archives")) +
            QStringLiteral(", %1 failed").arg(failed);
    if (seconds > 0) {
        line += QStringLiteral(", %1 MB/s").arg(bytes / 1e6 / seconds, 0, 'f', 1);
        // Takes the average pace so far: 1000 of 5000 in 60 s leaves 60 * 4000 / 1000 = 240 s.
        if (total && done > 0)
            line += QStringLiteral(", ") + timeLeft(seconds * double(*total - done) / double(done));
    }
    return line;
}

void ProgressLine::done(uint64_t bytes, bool failed) {
    ++done_;
    failed_ += failed ? 1 : 0;
    bytes_ += double(bytes);
    const auto now = Clock::now();
    if (now - drawn_ < kRedraw) return;
    drawn_ = now;
    draw();
}

void ProgressLine::draw() {
    const std::chrono::duration<double> seconds = Clock::now() - start_;
    // Read once, so the test and the value used below agree even if another thread sets it
    // meanwhile.
    const int64_t total = total_;
    const QByteArray line =
        "\r\x1B[K" + text(done_, total >= 0 ? std::optional(total) : std::nullopt, failed_, bytes_,
                          seconds.count())
                         .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), out_);
    std::fflush(out_);
    shown_ = true;
}

void ProgressLine::clear() {
    if (!shown_) return;
    std::fputs("\r\x1B[K", out_);
    std::fflush(out_);
    shown_ = false;
}
