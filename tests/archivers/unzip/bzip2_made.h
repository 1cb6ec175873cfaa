#pragma once
// bzip2 streams made by libbz2 for the bzip2 tests.

#include <bzlib.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace unzip_test {

// `data` compressed by libbz2 at `level` (1 to 9: blocks of 100k to 900k).
inline std::vector<uint8_t> bzip2ed(const std::vector<uint8_t>& data, int level) {
    std::vector<uint8_t> out(data.size() + data.size() / 50 + 1024);
    auto size = static_cast<unsigned>(out.size());
    char none = 0; // libbz2 wants a buffer even for no data
    char* in = data.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(data.data()));
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, in,
                                       static_cast<unsigned>(data.size()), level, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

} // namespace unzip_test
