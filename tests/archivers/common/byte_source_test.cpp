/*
 * Checks reading by position from files and from memory, the clipping of a sub-range, and a stream
 * over part of a source. The expected bytes come from counting(), kept in a vector and either
 * wrapped as a memory source or written to a file in the build directory, so each read can be
 * compared at its own offset. Single reads of a known file use the CMakeLists.txt of the source
 * tree, which therefore has to be there when the tests run.
 */
#include "archivers/common/byte_source.h"
#include "tests/support/paths.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// The term i / 251 shifts the pattern as it goes on, so that it does not repeat every 256 bytes:
// byte 0 is 0, but byte 256 is 1793 mod 256, which is 1. A read served from the wrong 256-byte
// stretch would otherwise look right.
std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return v;
}

TEST(ByteSource, OpenFileRefusesWhatIsNotARegularFile) {
    const std::string missing = (buildDir() + "/no such file.zip").toStdString();
    const std::string folder = sourceDir().toStdString();
    for (const std::string& path : {missing, folder, std::string()}) {
        SCOPED_TRACE(path);
        // Starts as Ok, so CannotOpen below can only have been set by openFile.
        arc::Outcome why = arc::Outcome::Ok;
        EXPECT_EQ(arc::openFile(path.c_str(), why), nullptr);
        EXPECT_EQ(why, arc::Outcome::CannotOpen);
    }
    arc::Outcome why = arc::Outcome::Ok;
    EXPECT_EQ(arc::openFile(nullptr, why), nullptr);
}

TEST(ByteSource, FileReadsAtPositions) {
    const std::string path = (sourceDir() + "/CMakeLists.txt").toStdString();
    arc::Outcome why;
    auto src = arc::openFile(path.c_str(), why);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(why, arc::Outcome::Ok);
    // Six zero bytes for a read of five: the last stays the terminator EXPECT_STREQ needs.
    char head[6] = {};
    ASSERT_TRUE(src->readAt(0, head, 5));
    EXPECT_STREQ(head, "cmake");
    // readAt gives the whole length or fails: three bytes are asked for where two are left.
    // readSome at the very end gives 0 instead, which is no error.
    EXPECT_FALSE(src->readAt(src->size() - 2, head, 3));
    EXPECT_EQ(src->readSome(src->size(), head, 1), 0);
}

// Small reads are served from a block read ahead, large ones straight from the file: reads of
// every size, forwards, backwards and across the blocks' edges, give the file's bytes.
TEST(ByteSource, FileReadsOfAnySizeAndOrderGiveTheFilesBytes) {
    const auto data = counting(300 * 1000);
    const std::string path =
        (buildDir() + "/byte-source-" + QString::number(::getpid()) + ".bin").toStdString();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is opened for reading.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    arc::Outcome why;
    auto src = arc::openFile(path.c_str(), why);
    ASSERT_NE(src, nullptr);
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        const size_t len = i % 10 == 0 ? rng() % 150000 : rng() % 300;
        // The + 1 lets a read end exactly at the last byte. With the longest length, 149999, the
        // start lies between 0 and 150001.
        const size_t at = rng() % (data.size() - len + 1);
        std::vector<uint8_t> got(len);
        ASSERT_TRUE(src->readAt(at, got.data(), len)) << at << " " << len;
        ASSERT_TRUE(std::equal(got.begin(), got.end(), data.begin() + static_cast<long>(at)))
            << at << " " << len;
    }
    uint8_t byte;
    EXPECT_FALSE(src->readAt(data.size() - 1, &byte, 2));
    src.reset();
    std::remove(path.c_str());
}

TEST(ByteSource, SubSourceIsClippedToItsBase) {
    const auto data = counting(100);
    auto base = arc::memorySource(data.data(), data.size());
    struct Row {
        uint64_t offset, length, size;
    };
    // The base has 100 bytes: 50 asked for at 90 become 10, and a start at or past the end gives
    // an empty source.
    for (Row row : {Row{10, 20, 20}, Row{90, 50, 10}, Row{100, 5, 0}, Row{200, 5, 0}}) {
        SCOPED_TRACE(row.offset);
        auto sub = arc::subSource(*base, row.offset, row.length);
        EXPECT_EQ(sub->size(), row.size);
        uint8_t b = 0;
        if (row.size > 0) {
            ASSERT_TRUE(sub->readAt(row.size - 1, &b, 1));
            EXPECT_EQ(b, data[row.offset + row.size - 1]);
        }
        // Fails at the sub-source's own end, even where the base goes on: the first row ends at
        // base byte 30, which exists.
        EXPECT_FALSE(sub->readAt(row.size, &b, 1));
    }
}

TEST(InputStream, ReadsTheRangeInAnyPieceSizes) {
    const auto data = counting(300000);
    auto src = arc::memorySource(data.data(), data.size());
    for (size_t piece : {size_t(1), size_t(1000), size_t(65536), size_t(200000)}) {
        SCOPED_TRACE(piece);
        arc::InputStream in(*src, 5, 250000);
        std::vector<uint8_t> got;
        std::vector<uint8_t> buf(piece);
        bool first = true;
        while (in.remaining() > 0) {
            // One get() before the block reads shows that both move the same position. It leaves
            // 249999 bytes, so a piece of 1000 ends with a short read of 999.
            if (first) {
                got.push_back(static_cast<uint8_t>(in.get()));
                first = false;
            }
            size_t n = in.read(buf.data(), piece);
            // A read that gave nothing while bytes remain would keep this loop going for good.
            ASSERT_GT(n, 0u);
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
        // The end of the range is -1 too, so only failed() tells it from an input that broke off.
        EXPECT_EQ(in.get(), -1);
        EXPECT_FALSE(in.failed());
        ASSERT_EQ(got.size(), 250000u);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 5));
    }
}

TEST(InputStream, RangePastTheEndOfTheSourceFails) {
    const auto data = counting(1000);
    auto src = arc::memorySource(data.data(), data.size());
    // The range claims bytes 900 to 1399 of a source of 1000: the 100 that exist are still handed
    // over, and the stream is then marked as failed.
    arc::InputStream in(*src, 900, 500);
    uint8_t buf[600];
    EXPECT_EQ(in.read(buf, sizeof buf), 100u);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.get(), -1);
}

} // namespace
