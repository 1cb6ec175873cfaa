#pragma once
// The decoders of the LZH methods behind one call, made once per archive and reused for every
// member: our own for the stored methods and the static-Huffman family (-lh4- to -lh7-, -lhx-),
// liblhasa's for the rare ones (-lh1-, -lzs-, -lz5-, -pm1-, -pm2-).

#include "archivers/common/byte_source.h"
#include "archivers/common/outcome.h"
#include "archivers/lhcodec/lzss_huffman.h"
#include <cstdint>
#include <memory>

namespace arc {

class LhDecoder {
  public:
    LhDecoder();
    ~LhDecoder();
    LhDecoder(const LhDecoder&) = delete;
    LhDecoder& operator=(const LhDecoder&) = delete;

    // True when a decoder knows the NUL-terminated method name ("-lh5-", "-lz4-"...).
    static bool canDecode(const char* method);

    // Decodes one member whose compressed bytes are all of `in`'s range; exactly outSize decoded
    // bytes go to `out`, which sums the CRC. Ok only when the stream also ends where the range
    // ends (for liblhasa's methods: within the few bytes it reads ahead; for PMarc's: does not run
    // out before); otherwise:
    //   ReadError    the archive ended or failed to read inside `in`'s range;
    //   MemberCrc    the stream is damaged: it means nothing, stops short, or has bytes to spare;
    //   OutOfMemory  liblhasa's decoder could not be made;
    //   NotArchive   a method that canDecode refuses.
    Outcome decode(const char* method, InputStream& in, uint64_t outSize, Sink& out);

  private:
    Outcome decodeStored(InputStream& in, uint64_t outSize, Sink& out);
    Outcome decodeWithLiblhasa(const char* method, InputStream& in, uint64_t outSize, Sink& out);

    LzssHuffmanDecoder lzss_;
    std::unique_ptr<uint8_t[]> buffer_; // for the stored methods and liblhasa's output
};

} // namespace arc
