// Deflate64 ("enhanced deflating", method 9): deflate with a 64 KiB window, length code 285
// carrying 16 extra bits over a base of 3, and distance codes 30 and 31 in use.

#include "archivers/common/match_copy.h"
#include "archivers/unzip/legacy/bit_reader.h"
#include "archivers/unzip/legacy/legacy_codecs.h"
#include "archivers/unzip/legacy/output_window.h"
#include "archivers/unzip/legacy/prefix_code.h"
#include "archivers/unzip/legacy/working_area.h"

namespace unzip {

namespace {

constexpr unsigned kLiteralCodes = 288, kDistanceCodes = 32, kLengthCodes = 29;
constexpr uint16_t kEndOfBlock = 256;

constexpr uint32_t kLengthBase[kLengthCodes] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr uint8_t kLengthExtra[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr uint32_t kDistanceBase[kDistanceCodes] = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistanceExtra[kDistanceCodes] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                    4,  5,  5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                    10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order the code-length code's lengths are sent in.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

struct Inflater {
    Inflater(arc::InputStream& in, uint64_t outSize, arc::Sink& sink)
        : bits(in), out(sink, outSize) {}

    arc::Outcome run();
    arc::Outcome stored();
    arc::Outcome useFixedCodes();
    arc::Outcome readDynamicCodes();
    arc::Outcome codedBlock();
    arc::Outcome fastSymbols(bool& endOfBlock);

    BitReader bits;
    OutputWindow out;
    PrefixCode literals, distances, codeLengths;
};

arc::Outcome Inflater::run() {
    // The stream is decoded to its last block's end; output beyond the declared size is a size
    // mismatch found as soon as it would come out.
    bool last = false;
    while (!last) {
        last = bits.take(1) != 0;
        unsigned type = bits.take(2);
        if (bits.isShort()) return bits.shortOutcome();
        arc::Outcome outcome = arc::Outcome::BrokenData;
        if (type == 0)
            outcome = stored();
        else if (type == 1)
            outcome = useFixedCodes();
        else if (type == 2)
            outcome = readDynamicCodes();
        if (outcome == arc::Outcome::Ok && type != 0) outcome = codedBlock();
        if (outcome != arc::Outcome::Ok) return outcome;
    }
    return out.full() ? arc::Outcome::Ok : arc::Outcome::MemberCrc;
}

arc::Outcome Inflater::stored() {
    bits.alignToByte();
    uint32_t length = bits.take(16);
    uint32_t complement = bits.take(16);
    if (bits.isShort()) return bits.shortOutcome();
    if ((length ^ 0xFFFF) != complement) return arc::Outcome::BrokenData;
    if (length > out.remaining()) return arc::Outcome::MemberCrc;
    while (length-- > 0) {
        uint8_t byte = static_cast<uint8_t>(bits.take(8));
        if (bits.isShort()) return bits.shortOutcome();
        out.put(byte);
    }
    return arc::Outcome::Ok;
}

arc::Outcome Inflater::useFixedCodes() {
    uint8_t lengths[kLiteralCodes];
    for (unsigned s = 0; s < kLiteralCodes; ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    buildCanonical(literals, lengths, kLiteralCodes, false);
    for (unsigned s = 0; s < kDistanceCodes; ++s)
        lengths[s] = 5;
    buildCanonical(distances, lengths, kDistanceCodes, false);
    return arc::Outcome::Ok;
}

arc::Outcome Inflater::readDynamicCodes() {
    unsigned literalCount = bits.take(5) + 257;
    unsigned distanceCount = bits.take(5) + 1;
    unsigned codeLengthCount = bits.take(4) + 4;
    if (bits.isShort()) return bits.shortOutcome();
    if (literalCount > 286) return arc::Outcome::BrokenData;

    uint8_t lengths[kLiteralCodes + kDistanceCodes] = {};
    for (unsigned i = 0; i < codeLengthCount; ++i)
        lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(bits.take(3));
    if (bits.isShort()) return bits.shortOutcome();
    if (!buildCanonical(codeLengths, lengths, 19, false)) return arc::Outcome::BrokenData;

    unsigned total = literalCount + distanceCount;
    for (unsigned i = 0; i < total;) {
        int symbol = codeLengths.decode(bits);
        if (bits.isShort()) return bits.shortOutcome();
        if (symbol < 0) return arc::Outcome::BrokenData;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t repeated = 0;
        unsigned times;
        if (symbol == 16) {
            if (i == 0) return arc::Outcome::BrokenData;
            repeated = lengths[i - 1];
            times = 3 + bits.take(2);
        } else if (symbol == 17) {
            times = 3 + bits.take(3);
        } else {
            times = 11 + bits.take(7);
        }
        if (bits.isShort()) return bits.shortOutcome();
        if (times > total - i) return arc::Outcome::BrokenData;
        while (times-- > 0)
            lengths[i++] = repeated;
    }
    if (lengths[kEndOfBlock] == 0) return arc::Outcome::BrokenData;
    if (!buildCanonical(literals, lengths, literalCount, true) ||
        !buildCanonical(distances, lengths + literalCount, distanceCount, true))
        return arc::Outcome::BrokenData;
    return arc::Outcome::Ok;
}

// Decodes symbols with the bit buffer and the output position in locals while the input buffer
// holds what the longest symbol takes and the window has room, and while their codes are short
// ones. Ok when the next symbol is for the careful loop of codedBlock (or, with endOfBlock, once
// the block ended).
arc::Outcome Inflater::fastSymbols(bool& endOfBlock) {
    // A literal or length code, up to 16 extra bits, a distance code: 46 bits, which one refill
    // of at least 7 bytes holds; then a second for up to 14 extra bits.
    constexpr size_t kLongestSymbol = 16;
    BitReader::Fast f = bits.takeFast();
    uint8_t* const start = out.cursor();
    uint8_t* const end = start + out.room();
    uint8_t* w = start;
    const uint64_t before = out.produced();
    arc::Outcome outcome = arc::Outcome::Ok;
    uint32_t longDistance = 0, longLength = 0; // a match longer than the window's room
    while (w < end && f.buffered() >= kLongestSymbol) {
        f.refill();
        const PrefixCode::Entry e = literals.quick(f.bits);
        if (e.length == 0) break;
        if (e.symbol < 256) {
            f.skip(e.length);
            *w++ = static_cast<uint8_t>(e.symbol);
            continue;
        }
        if (e.symbol == kEndOfBlock) {
            f.skip(e.length);
            endOfBlock = true;
            break;
        }
        const unsigned lengthCode = e.symbol - 257u;
        if (lengthCode >= kLengthCodes) break;
        const unsigned lengthExtra = kLengthExtra[lengthCode];
        const unsigned lengthBits = e.length + lengthExtra;
        const PrefixCode::Entry d = distances.quick(f.bits >> lengthBits);
        if (d.length == 0) break;
        const uint32_t length =
            kLengthBase[lengthCode] +
            static_cast<uint32_t>((f.bits >> e.length) & ((uint64_t{1} << lengthExtra) - 1));
        f.skip(lengthBits + d.length);
        f.refill();
        const uint32_t distance = kDistanceBase[d.symbol] + f.peek(kDistanceExtra[d.symbol]);
        f.skip(kDistanceExtra[d.symbol]);
        const uint64_t written = static_cast<uint64_t>(w - start);
        if (distance > before + written) {
            outcome = arc::Outcome::BrokenData;
            break;
        }
        if (length > out.remaining() - written) {
            outcome = arc::Outcome::MemberCrc;
            break;
        }
        if (length > static_cast<uint64_t>(end - w)) {
            longDistance = distance;
            longLength = length;
            break;
        }
        arc::copyMatch(w, distance, length);
        w += length;
    }
    bits.giveBack(f);
    out.advance(static_cast<uint32_t>(w - start));
    if (longLength > 0) out.copy(longDistance, longLength);
    return outcome;
}

arc::Outcome Inflater::codedBlock() {
    for (;;) {
        bool endOfBlock = false;
        const arc::Outcome fast = fastSymbols(endOfBlock);
        if (fast != arc::Outcome::Ok) return fast;
        if (endOfBlock) return arc::Outcome::Ok;
        int symbol = literals.decode(bits);
        if (bits.isShort()) return bits.shortOutcome();
        if (symbol < 0) return arc::Outcome::BrokenData;
        if (symbol < 256) {
            if (out.full()) return arc::Outcome::MemberCrc;
            out.put(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == kEndOfBlock) return arc::Outcome::Ok;
        unsigned lengthCode = static_cast<unsigned>(symbol) - 257;
        if (lengthCode >= kLengthCodes) return arc::Outcome::BrokenData;
        uint32_t length = kLengthBase[lengthCode] + bits.take(kLengthExtra[lengthCode]);
        int distanceCode = distances.decode(bits);
        if (bits.isShort()) return bits.shortOutcome();
        if (distanceCode < 0) return arc::Outcome::BrokenData;
        uint32_t distance = kDistanceBase[distanceCode] + bits.take(kDistanceExtra[distanceCode]);
        if (bits.isShort()) return bits.shortOutcome();
        if (distance > out.produced()) return arc::Outcome::BrokenData;
        if (length > out.remaining()) return arc::Outcome::MemberCrc;
        out.copy(distance, length);
    }
}

} // namespace

arc::Outcome decodeDeflate64(arc::InputStream& in, uint64_t outSize, arc::Sink& out) {
    if (outSize == 0 && in.remaining() == 0) return arc::Outcome::Ok;
    return runInWorkingArea<Inflater>(in, outSize, out);
}

} // namespace unzip
