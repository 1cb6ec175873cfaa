// libFuzzer target: the byte stream between a run and its worker, as either side reads it. A
// worker taken over by a hostile archive may send anything; the run must read it as frames or as
// broken, never past what it was sent.
#include "check/file_identity.h"
#include "check/worker_protocol.h"
#include "util/file_name.h"

#include <cstdlib>

namespace {

// Reads one frame body by its kind, every field as the side that gets that kind reads it.
void readBody(const QByteArray& body) {
    worker::FrameReader frame(body);
    switch (frame.kind()) {
    case worker::Kind::Setup:
        (void)worker::readSetup(frame);
        break;
    case worker::Kind::Check:
        frame.i16();
        (void)displayName(decodeFileName(frame.bytes()));
        frame.u32();
        break;
    case worker::Kind::Line:
    case worker::Kind::Busy:
        (void)displayName(decodeFileName(frame.bytes()));
        break;
    case worker::Kind::Done:
        frame.i16();
        frame.bytes();
        (void)decodeIdentity(frame.bytes());
        break;
    default:
        break;
    }
}

} // namespace

// The first byte sets the size of the pieces the stream arrives in, as reads of a socket cut it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    worker::FrameBuffer buffer;
    size_t taken = 0;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        buffer.append(reinterpret_cast<const char*>(data + at), qsizetype(n));
        while (std::optional<QByteArray> body = buffer.take()) {
            // A frame is never more than was sent.
            taken += size_t(body->size()) + 4;
            if (taken > size) std::abort();
            if (body->isEmpty()) return 0; // broken: the reader gives the peer up
            readBody(*body);
        }
    }
    return 0;
}
