#include "archivers/lhcodec/lh_decode.h"

#include <lha_decoder.h>

#include <algorithm>
#include <memory>

namespace arc {

namespace {

LHADecoderType* decoderType(const char* method) {
    // liblhasa only compares the name; its parameter merely lacks const.
    return method == nullptr ? nullptr : lha_decoder_for_name(const_cast<char*>(method));
}

size_t readCompressed(void* buf, size_t len, void* stream) {
    return static_cast<InputStream*>(stream)->read(static_cast<uint8_t*>(buf), len);
}

struct DecoderFree {
    void operator()(LHADecoder* decoder) const { lha_decoder_free(decoder); }
};

} // namespace

bool lhCanDecode(const char* method) {
    return decoderType(method) != nullptr;
}

Outcome lhDecode(const char* method, InputStream& in, uint64_t outSize, Sink& out,
                 uint16_t* crc16) {
    LHADecoderType* type = decoderType(method);
    if (type == nullptr) return Outcome::NotArchive;
    if (outSize > SIZE_MAX) return Outcome::OutOfMemory;
    std::unique_ptr<LHADecoder, DecoderFree> decoder(
        lha_decoder_new(type, readCompressed, &in, static_cast<size_t>(outSize)));
    if (!decoder) return Outcome::OutOfMemory;

    // liblhasa stops at outSize itself; a read that gives nothing ends the member, so a
    // decoder that has nothing more to say can never keep the loop going.
    uint8_t buf[64 * 1024];
    uint64_t produced = 0;
    while (produced < outSize) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, outSize - produced));
        size_t got = lha_decoder_read(decoder.get(), buf, want);
        if (got == 0) break;
        out.put(buf, got);
        produced += got;
    }
    if (crc16 != nullptr) *crc16 = lha_decoder_get_crc(decoder.get());
    if (produced == outSize) return Outcome::Ok;
    return in.failed() ? Outcome::ReadError : Outcome::MemberCrc;
}

} // namespace arc
