#pragma once
// What the run and a worker process say to each other over their socket pair. Every message is
// one frame: its size (4 bytes, little-endian, not counting itself), its kind (1 byte), then its
// fields. Texts and paths go as their size (4 bytes) and their bytes, so a path reaches the
// libraries byte for byte and a report of any size fits.
//
//   run -> worker   Setup   memory limit, then per format: enabled, available
//                           (found at start-up), exe, x, lha, option text, then the limits of
//                           the descent into archives inside archives (once, first)
//                   Check   depth, path, report flags (kReport, kEveryMember)
//                   BusyClosed                  (the busy box the worker asked for was closed)
//   worker -> run   Line    text                (one log line)
//                   Busy    text                (show the busy box; the worker waits)
//                   Done    result code, report, identity of the file checked (the archive is
//                           checked; file_identity.h)
//                   Dropped                     (the archive is given back unchecked)
//
// Besides the socket a worker has the run's stop descriptor, the reading end of a pipe whose other
// end only the run holds: once the run has closed that end (the stop) the worker
// begins no further archive and answers each Check it still gets with Dropped. And its threads
// descriptor, a socket from the run: each byte on it is the number of threads (1 to 64) the
// libraries may use for the archive being checked from then on, one already being tested
// included. The run writes an archive's budget before its Check, and the worker takes in every
// byte that has come before it begins an archive, so no archive starts on a stale budget. And the
// descriptor of each library the run detected at start-up, which it loads.

#include "app/settings.h"
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

namespace worker {

// The worker's end of the socket pair: this descriptor in the worker process.
inline constexpr int kSocketFd = 3;
// The run's stop: a pipe's reading end, closed at the other end once the run is stopped.
inline constexpr int kStopFd = 4;
// The thread budget of the archive being checked, byte by byte.
inline constexpr int kThreadsFd = 5;
// Format f's library, the one the run loaded (archiver.h): kLibraryFd + f.
inline constexpr int kLibraryFd = 6;

enum class Kind : uint8_t { Setup = 1, Check, BusyClosed, Line, Busy, Done, Dropped };

// The report a Check asks for: the library's, and of every member's fate.
inline constexpr uint32_t kReport = 1;
inline constexpr uint32_t kEveryMember = 2;
inline uint32_t reportFlags(bool report, bool everyMember) {
    return (report ? kReport : 0) | (report && everyMember ? kEveryMember : 0);
}

// Builds one frame.
class FrameWriter {
  public:
    explicit FrameWriter(Kind kind);
    FrameWriter& u8(uint8_t v);
    FrameWriter& i16(int16_t v);
    FrameWriter& u32(uint32_t v);
    FrameWriter& u64(uint64_t v);
    FrameWriter& bytes(const QByteArray& v);
    // The whole frame, its size filled in.
    const QByteArray& frame();

  private:
    QByteArray data_;
};

// Reads the fields of one frame's body (what follows its size). A short body makes every
// later read fail; ok() tells.
class FrameReader {
  public:
    explicit FrameReader(QByteArray body) : body_(std::move(body)) {}
    Kind kind();
    uint8_t u8();
    int16_t i16();
    uint32_t u32();
    uint64_t u64();
    QByteArray bytes();
    bool ok() const { return ok_; }

  private:
    bool take(void* out, qsizetype n);
    QByteArray body_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

// Collects bytes from a stream and hands out whole frame bodies.
class FrameBuffer {
  public:
    void append(const char* data, qsizetype n) { data_.append(data, n); }
    // The next whole frame body, if one has come.
    std::optional<QByteArray> take();

  private:
    QByteArray data_;
    qsizetype start_ = 0;
};

// The part of the settings a worker needs, and the limits it sets itself.
struct Setup {
    uint64_t memoryLimit = 0;                       // bytes of data a worker may use, 0 = no limit
    std::array<FormatRecord, kFormatCount> formats; // `available`: the start-up detection's
    NestedLimits nested;
};
QByteArray setupFrame(const Setup& setup);
Setup readSetup(FrameReader& body);

// Sends the whole buffer; false once the other end is gone (never SIGPIPE).
bool sendAll(int fd, const QByteArray& data);

} // namespace worker
