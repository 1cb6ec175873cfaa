// libFuzzer target: xz streams decoded a block per thread against liblzma's stream decoder on the
// same bytes, with the blocks at work moving between one and three; any difference in the
// outcome, the reason, or the bytes out before a failure stops the fuzzer. In a fuzz build every
// block with sizes goes to the threads, however small.
#include "archivers/common/byte_source.h"
#include "archivers/common/crc32.h"
#include "archivers/common/report.h"
#include "archivers/unzip/codecs.h"
#include "archivers/unzip/workspace.h"
#include "archivers/unzip/xz_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Answers 3, 1, 2, 3, 1, 2... as a budget that moves between blocks.
class MovingThreads final : public arc::PieceThreads {
  public:
    unsigned allowed(unsigned wanted) override { return std::min(wanted, 1 + asks_++ % 3); }

  private:
    unsigned asks_ = 2;
};

struct Decoded {
    arc::Outcome outcome;
    std::string reason;
    uint32_t crc;
    uint64_t length;
};

template <typename Decode> Decoded decoded(const uint8_t* data, size_t size, Decode decode) {
    arc::ReportScope scope;
    auto src = arc::memorySource(data, size);
    arc::InputStream in(*src, 0, size);
    arc::Crc32Sink sink;
    unzip::Workspace work;
    const arc::Outcome outcome = decode(in, work, sink);
    return {outcome, scope.reason(outcome), sink.crc(), sink.length()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The declared size from the first two bytes, so that some inputs decode to more than it.
    if (size < 2) return 0;
    const uint64_t declared = (uint64_t(data[0]) << 8 | data[1]) * 16;
    data += 2;
    size -= 2;
    const unzip::MemberInfo member{95, 0, size, declared};
    const Decoded serial =
        decoded(data, size, [&](arc::InputStream& in, unzip::Workspace& work, arc::Sink& out) {
            return unzip::findCodec(95)->decode(in, member, work, out);
        });
    const Decoded blocks =
        decoded(data, size, [&](arc::InputStream& in, unzip::Workspace& work, arc::Sink& out) {
            MovingThreads threads;
            const size_t read = in.read(work.input(), unzip::kBufferSize);
            return unzip::decodeXzBlocks(in, member, work, out, read, threads, 64 << 20);
        });
    const bool stoppedBySize = serial.outcome == arc::Outcome::MemberCrc;
    if (blocks.outcome != serial.outcome || blocks.reason != serial.reason ||
        (!stoppedBySize && (blocks.crc != serial.crc || blocks.length != serial.length)))
        std::abort();
    return 0;
}
