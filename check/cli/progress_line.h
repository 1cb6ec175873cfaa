#pragma once
// The status line of a long run on a terminal: archives done (of the total, once the source has
// ended), failed so far, the rate in MB/s of archive data, and the time left once the total is
// known. Redrawn at most a few times a second, in place (carriage return, erase to the end of the
// line), on standard error; cleared before anything else is written to the terminal and before
// the summary.

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

class ProgressLine {
  public:
    explicit ProgressLine(std::FILE* out) : out_(out), start_(Clock::now()) {}

    // One more archive done (checked, known or unchecked), of `bytes` bytes, failed or not.
    void done(uint64_t bytes, bool failed);
    // The number of archives of the run, once known; from any thread (a walk that counts them
    // while the run goes).
    void setTotal(int64_t total) { total_ = total; }
    // Erases the line, if one is shown.
    void clear();

    // The text of the line for these figures: "1200 of 5000 archives, 3 failed, 12.5 MB/s, 4 min
    // left" (without "of", and the time left, while the total is not known).
    static QString text(int64_t done, std::optional<int64_t> total, int64_t failed, double bytes,
                        double seconds);

  private:
    using Clock = std::chrono::steady_clock;
    void draw();

    std::FILE* out_;
    Clock::time_point start_;
    Clock::time_point drawn_{};
    bool shown_ = false;
    int64_t done_ = 0, failed_ = 0;
    double bytes_ = 0;
    std::atomic<int64_t> total_{-1}; // -1: not known yet
};
