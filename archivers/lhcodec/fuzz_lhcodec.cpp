// libFuzzer target: any bytes through the static-Huffman decoder alone. The first byte picks the
// method, the next three the output size (up to 16 MiB); the rest is the stream. One decoder
// serves every input, as one serves every member of an archive.
#include "archivers/lhcodec/lzss_huffman.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

class DiscardSink final : public arc::Sink {
  public:
    void put(const uint8_t*, size_t) override {}
};

constexpr arc::LzssHuffmanMethod kMethods[] = {arc::kLh4, arc::kLh5, arc::kLh6,
                                               arc::kLh7, arc::kLhx, arc::kArjLz};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static arc::LzssHuffmanDecoder decoder;
    const arc::LzssHuffmanMethod& method = kMethods[data[0] % std::size(kMethods)];
    const uint64_t outSize = data[1] | data[2] << 8 | data[3] << 16;
    auto src = arc::memorySource(data + 4, size - 4);
    arc::InputStream in(*src, 0, size - 4);
    DiscardSink sink;
    (void)decoder.decode(method, in, outSize, sink);
    return 0;
}
