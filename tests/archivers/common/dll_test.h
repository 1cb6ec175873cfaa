#pragma once
// The fixture of the tests that call a library as the program does: the built shared object of
// lib/tessarine, loaded once for the suite. Every test of the suite fails at its start when the
// library did not load or lacks one of its five calls.

#include "tests/archivers/common/loaded_archiver.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace arc::test {

template <Format F> class DllTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { dll = std::make_unique<LoadedArchiver>(kArchiverNames[F]); }
    static void TearDownTestSuite() { dll.reset(); }
    void SetUp() override { ASSERT_EQ(dll->error(), "") << kArchiverNames[F].file; }

    // The result of a command line with no output buffer, as its 16 bits (0x8014, not -32748).
    static uint16_t run(const std::string& line) {
        return static_cast<uint16_t>(dll->command(line.c_str(), nullptr, 0));
    }
    static int16_t checkArchive(const std::string& path, int16_t mode) {
        return dll->checkArchive(path.c_str(), mode);
    }

    static inline std::unique_ptr<LoadedArchiver> dll;
};

} // namespace arc::test
