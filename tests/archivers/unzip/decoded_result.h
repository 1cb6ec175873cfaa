#pragma once
// What a decoder made of a stream in memory: its outcome and the reason recorded for it, and the
// CRC-32 and length of the bytes that came out. Threaded and serial decoders are compared by it.

#include "archivers/common/byte_source.h"
#include "archivers/common/crc32.h"
#include "archivers/common/report.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace unzip_test {

struct Decoded {
    arc::Outcome outcome;
    std::string reason;
    uint32_t crc;
    uint64_t length;
};

// Runs decode(in, sink) over `stream` inside a report scope.
template <typename Decode>
Decoded decodeInMemory(const std::vector<uint8_t>& stream, Decode decode) {
    arc::ReportScope scope;
    auto src = arc::memorySource(stream.data(), stream.size());
    arc::InputStream in(*src, 0, stream.size());
    arc::Crc32Sink sink;
    const arc::Outcome outcome = decode(in, sink);
    return {outcome, scope.reason(outcome), sink.crc(), sink.length()};
}

// The same outcome and reason, and for a sound stream the same bytes.
inline void expectSame(const Decoded& got, const Decoded& want) {
    EXPECT_EQ(got.outcome, want.outcome);
    EXPECT_EQ(got.reason, want.reason);
    if (want.outcome == arc::Outcome::Ok) {
        EXPECT_EQ(got.length, want.length);
        EXPECT_EQ(got.crc, want.crc);
    }
}

} // namespace unzip_test
