/*
 * Turns messages between the run and a worker into length-prefixed frames and back. FrameWriter
 * appends little-endian fields behind a reserved size, sendAll() pushes the finished frame into
 * the socket, FrameBuffer cuts the received stream back into bodies, and FrameReader takes the
 * fields out of one body. Fields carry no tags, so the reader must ask for them in exactly the
 * order and widths they were written.
 */
#include "check/worker_protocol.h"

#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace worker {

namespace {
// A frame no run or worker ever sends; a peer announcing one is broken.
constexpr uint32_t kMaxFrame = 64u << 20;
} // namespace

FrameWriter::FrameWriter(Kind kind) {
    data_.resize(4);
    u8(uint8_t(kind));
}

FrameWriter& FrameWriter::u8(uint8_t v) {
    data_.append(char(v));
    return *this;
}

FrameWriter& FrameWriter::i16(int16_t v) {
    const uint16_t le = qToLittleEndian(uint16_t(v));
    data_.append(reinterpret_cast<const char*>(&le), sizeof le);
    return *this;
}

FrameWriter& FrameWriter::u32(uint32_t v) {
    const uint32_t le = qToLittleEndian(v);
    data_.append(reinterpret_cast<const char*>(&le), sizeof le);
    return *this;
}

FrameWriter& FrameWriter::u64(uint64_t v) {
    const uint64_t le = qToLittleEndian(v);
    data_.append(reinterpret_cast<const char*>(&le), sizeof le);
    return *this;
}

FrameWriter& FrameWriter::bytes(const QByteArray& v) {
    u32(uint32_t(v.size()));
    data_.append(v);
    return *this;
}

// The size leaves out its own 4 bytes: a frame with a kind and no fields is 5 bytes long and
// announces 1. The reference is to the writer's own buffer, so it must not outlive the writer.
const QByteArray& FrameWriter::frame() {
    qToLittleEndian(uint32_t(data_.size() - 4), data_.data());
    return data_;
}

// Failure sticks, and `out` is left untouched, so the callers' zero is what a short body yields.
bool FrameReader::take(void* out, qsizetype n) {
    if (!ok_ || body_.size() - pos_ < n) return ok_ = false;
    std::memcpy(out, body_.constData() + pos_, size_t(n));
    pos_ += n;
    return true;
}

Kind FrameReader::kind() {
    return Kind(u8());
}

uint8_t FrameReader::u8() {
    uint8_t v = 0;
    take(&v, sizeof v);
    return v;
}

int16_t FrameReader::i16() {
    uint16_t v = 0;
    take(&v, sizeof v);
    return int16_t(qFromLittleEndian(v));
}

uint32_t FrameReader::u32() {
    uint32_t v = 0;
    take(&v, sizeof v);
    return qFromLittleEndian(v);
}

uint64_t FrameReader::u64() {
    uint64_t v = 0;
    take(&v, sizeof v);
    return qFromLittleEndian(v);
}

QByteArray FrameReader::bytes() {
    const uint32_t n = u32();
    if (!ok_ || uint64_t(body_.size() - pos_) < n) {
        ok_ = false;
        return {};
    }
    QByteArray v = body_.mid(pos_, qsizetype(n));
    pos_ += qsizetype(n);
    return v;
}

// No value means more bytes are needed, and nothing is consumed. An oversized frame is not skipped
// either, so each later call returns the empty body again.
std::optional<QByteArray> FrameBuffer::take() {
    if (data_.size() - start_ < 4) return std::nullopt;
    const uint32_t size = qFromLittleEndian<uint32_t>(data_.constData() + start_);
    if (size > kMaxFrame) return QByteArray(); // an empty body reads as broken
    if (uint64_t(data_.size() - start_ - 4) < size) return std::nullopt;
    QByteArray body = data_.mid(start_ + 4, qsizetype(size));
    start_ += 4 + qsizetype(size);
    // Drop what was read once it is most of the buffer, so appending stays cheap.
    if (start_ > 4096 && start_ * 2 > data_.size()) {
        // With 6000 bytes read, a buffer of 10000 is trimmed, one of 20000 is not yet.
        data_.remove(0, start_);
        start_ = 0;
    }
    return body;
}

QByteArray setupFrame(const Setup& setup) {
    FrameWriter w(Kind::Setup);
    w.u64(setup.memoryLimit);
    for (const FormatRecord& f : setup.formats)
        w.u8(f.enabled).u8(f.available).u8(f.exe).u8(f.x).u8(f.lha).bytes(f.option.toUtf8());
    const NestedLimits& n = setup.nested;
    w.i16(n.depth).u32(uint32_t(n.megabytes)).u32(uint32_t(n.members));
    w.u32(uint32_t(n.archiveMegabytes));
    return w.frame();
}

// The caller must have read the kind already, and checks ok() afterwards.
Setup readSetup(FrameReader& body) {
    Setup setup;
    setup.memoryLimit = body.u64();
    for (FormatRecord& f : setup.formats) {
        f.enabled = body.u8() != 0;
        f.available = body.u8() != 0;
        f.exe = body.u8() != 0;
        f.x = body.u8() != 0;
        f.lha = body.u8() != 0;
        f.option = QString::fromUtf8(body.bytes());
    }
    NestedLimits& n = setup.nested;
    n.depth = body.i16();
    // The cast back restores negative values: -1 travels as 0xFFFFFFFF.
    n.megabytes = int32_t(body.u32());
    n.members = int32_t(body.u32());
    n.archiveMegabytes = int32_t(body.u32());
    return setup;
}

// After false, part of the data may already have gone out.
bool sendAll(int fd, const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n =
            ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

} // namespace worker
