// Method 4 streams built bit by bit, so every code width, the overlapping copy and each way a
// stream can be broken is reached on purpose.
#include "archivers/unarj/method4.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using arc::Outcome;

// Writes method 4 codes most significant bit first.
class Stream {
  public:
    Stream& literal(uint8_t byte) {
        unary(0, 7);
        bits(byte, 8);
        return *this;
    }
    Stream& literals(const std::string& text) {
        for (char c : text)
            literal(static_cast<uint8_t>(c));
        return *this;
    }
    // A match of `length` bytes (3 to 256) starting `back` bytes (1 to 15 872) back.
    Stream& match(unsigned length, unsigned back) {
        unary(length - 2, 7);
        const unsigned d = back - 1;
        unsigned k = 0;
        while (k < 4 && d >= 512 * ((2u << k) - 1))
            ++k;
        bitsOnes(k, 4);
        bits(d - 512 * ((1u << k) - 1), 9 + k);
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out((bits_.size() + 7) / 8);
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return out;
    }

  private:
    // n = 2^w - 1 + b: w 1-bits (a 0-bit after fewer than `most`), then w bits of b.
    void unary(unsigned n, unsigned most) {
        unsigned w = 0;
        while (w < most && n >= (2u << w) - 1)
            ++w;
        bitsOnes(w, most);
        bits(n - ((1u << w) - 1), w);
    }
    void bitsOnes(unsigned ones, unsigned most) {
        for (unsigned i = 0; i < ones; ++i)
            bits_.push_back(true);
        if (ones < most) bits_.push_back(false);
    }
    void bits(unsigned value, unsigned count) {
        for (unsigned i = count; i-- > 0;)
            bits_.push_back(((value >> i) & 1) != 0);
    }
    std::vector<bool> bits_;
};

class Collect final : public arc::Sink {
  public:
    void put(const uint8_t* data, size_t len) override { text.append(data, data + len); }
    std::string text;
};

struct Decoded {
    Outcome outcome;
    std::string text;
};

Decoded decode(const std::vector<uint8_t>& stream, uint64_t outSize) {
    auto src = arc::memorySource(stream.data(), stream.size());
    arc::InputStream in(*src, 0, stream.size());
    Collect out;
    arj::Method4Decoder decoder;
    Outcome outcome = decoder.decode(in, outSize, out);
    return {outcome, out.text};
}

std::string farText() {
    std::string text;
    for (unsigned i = 0; i < 15872; ++i)
        text += static_cast<char>('a' + i % 23 + i / 4096);
    return text;
}

// The text with `length` bytes appended, each a copy of the byte `back` places before it.
std::string copied(std::string text, unsigned length, unsigned back) {
    for (unsigned i = 0; i < length; ++i)
        text += text[text.size() - back];
    return text;
}

TEST(Method4, DecodesEveryKindOfCode) {
    const std::string far = farText();
    // Both ends of every distance width: 9 to 13 bits after 0 to 4 ones.
    const unsigned widths[] = {512, 513, 1536, 1537, 3584, 3585, 7680, 7681};
    Stream everyWidth = Stream().literals(far);
    std::string everyWidthText = far;
    for (unsigned back : widths) {
        everyWidth.match(3, back);
        everyWidthText = copied(everyWidthText, 3, back);
    }
    // Far matches over many turns of the decoder's window.
    Stream slides = Stream().literals(far);
    std::string slidesText = far;
    for (unsigned i = 0; i < 600; ++i) {
        slides.match(256, 15872 - i);
        slidesText = copied(slidesText, 256, 15872 - i);
    }
    struct Row {
        const char* name;
        Stream stream;
        std::string expected;
    };
    const Row rows[] = {
        {"literals", Stream().literals("ARJ"), "ARJ"},
        {"overlapping copy", Stream().literal('x').match(5, 1), copied("x", 5, 1)},
        {"shortest match", Stream().literals("abc").match(3, 3), copied("abc", 3, 3)},
        {"length with 7 ones, no stop bit", Stream().literals("ab").match(129, 2),
         copied("ab", 129, 2)},
        {"longest match, farthest distance", Stream().literals(far).match(256, 15872),
         copied(far, 256, 15872)},
        {"every distance width", everyWidth, everyWidthText},
        {"window turns", slides, slidesText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Decoded got = decode(row.stream.bytes(), row.expected.size());
        EXPECT_EQ(got.outcome, Outcome::Ok);
        EXPECT_EQ(got.text, row.expected);
    }
}

TEST(Method4, RefusesBrokenStreams) {
    struct Row {
        const char* name;
        Stream stream;
        uint64_t outSize;
        Outcome expected;
    };
    const Row rows[] = {
        {"distance before the first byte", Stream().literals("ab").match(3, 3), 5,
         Outcome::BrokenData},
        {"match past the original size", Stream().literals("ab").match(4, 2), 5,
         Outcome::BrokenData},
        {"stream ends early", Stream().literals("abc"), 40, Outcome::BrokenData},
        {"empty stream", Stream(), 1, Outcome::BrokenData},
        {"empty member", Stream(), 0, Outcome::Ok},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode(row.stream.bytes(), row.outSize).outcome, row.expected);
    }
}

} // namespace
