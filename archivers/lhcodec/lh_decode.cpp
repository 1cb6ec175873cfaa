#include "archivers/lhcodec/lh_decode.h"

#include "archivers/common/report.h"

#include <lha_decoder.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace arc {

namespace {

constexpr size_t kBuffer = 64 * 1024;

struct MethodName {
    const char* name;
    LzssHuffmanMethod method;
};

constexpr MethodName kLzssHuffman[] = {
    {"-lh4-", kLh4}, {"-lh5-", kLh5}, {"-lh6-", kLh6}, {"-lh7-", kLh7}, {"-lhx-", kLhx},
};

bool isStored(const char* method) {
    return std::strcmp(method, "-lh0-") == 0 || std::strcmp(method, "-lz4-") == 0 ||
           std::strcmp(method, "-pm0-") == 0;
}

std::optional<LzssHuffmanMethod> lzssHuffmanMethod(const char* method) {
    for (const MethodName& m : kLzssHuffman)
        if (std::strcmp(method, m.name) == 0) return m.method;
    return std::nullopt;
}

LHADecoderType* liblhasaType(const char* method) {
    // liblhasa only compares the name; its parameter merely lacks const.
    return lha_decoder_for_name(const_cast<char*>(method));
}

size_t readCompressed(void* buf, size_t len, void* stream) {
    return static_cast<InputStream*>(stream)->read(static_cast<uint8_t*>(buf), len);
}

struct DecoderFree {
    void operator()(LHADecoder* decoder) const { lha_decoder_free(decoder); }
};

} // namespace

LhDecoder::LhDecoder() : buffer_(std::make_unique_for_overwrite<uint8_t[]>(kBuffer)) {}
LhDecoder::~LhDecoder() = default;

bool LhDecoder::canDecode(const char* method) {
    if (method == nullptr) return false;
    return isStored(method) || lzssHuffmanMethod(method) || liblhasaType(method) != nullptr;
}

Outcome LhDecoder::decode(const char* method, InputStream& in, uint64_t outSize, Sink& out) {
    if (method == nullptr) return Outcome::NotArchive;
    if (isStored(method)) return decodeStored(in, outSize, out);
    if (auto lzss = lzssHuffmanMethod(method)) return lzss_.decode(*lzss, in, outSize, out);
    return decodeWithLiblhasa(method, in, outSize, out);
}

// The bytes as they are: the range must hold exactly outSize of them.
Outcome LhDecoder::decodeStored(InputStream& in, uint64_t outSize, Sink& out) {
    const uint64_t packed = in.remaining();
    const bool sizesAgree = packed == outSize;
    while (size_t n = in.read(buffer_.get(), kBuffer))
        out.put(buffer_.get(), n);
    if (in.failed()) return Outcome::ReadError;
    if (!sizesAgree)
        return fail(Outcome::MemberCrc, arc::Reason::StoredLengthMismatch, {packed, outSize});
    return Outcome::Ok;
}

Outcome LhDecoder::decodeWithLiblhasa(const char* method, InputStream& in, uint64_t outSize,
                                      Sink& out) {
    LHADecoderType* type = liblhasaType(method);
    if (type == nullptr) return Outcome::NotArchive;
    if (outSize > SIZE_MAX) return Outcome::OutOfMemory;
    std::unique_ptr<LHADecoder, DecoderFree> decoder(
        lha_decoder_new(type, readCompressed, &in, static_cast<size_t>(outSize)));
    if (!decoder) return Outcome::OutOfMemory;

    // liblhasa stops at outSize itself; a read that gives nothing ends the member, so a
    // decoder that has nothing more to say can never keep the loop going.
    uint64_t produced = 0;
    while (produced < outSize) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kBuffer, outSize - produced));
        const size_t got = lha_decoder_read(decoder.get(), buffer_.get(), want);
        if (got == 0) break;
        out.put(buffer_.get(), got);
        produced += got;
    }
    if (in.failed()) return Outcome::ReadError;
    if (produced != outSize) return Outcome::MemberCrc;
    // liblhasa reads its input as it needs it, a few bytes ahead, so bytes it never asked for are
    // bytes to spare. PMarc's methods are let be: sound -pm1- archives are known whose data runs on
    // past the stream (PMarc's own extractor reads no further), and -pm2- comes from the same
    // program.
    if (in.remaining() != 0 && std::strncmp(method, "-pm", 3) != 0)
        return fail(Outcome::MemberCrc, arc::Reason::DataBytesLeft, {in.remaining()});
    return Outcome::Ok;
}

} // namespace arc
