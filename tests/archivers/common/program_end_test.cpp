// Where a self-extractor's program ends, by its own header.
#include "archivers/common/program_end.h"
#include "tests/archivers/common/damage.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, uint16_t(v));
    put16(b, at + 2, uint16_t(v >> 16));
}

// An MS-DOS header of `image` bytes in a file of `size`.
Bytes mz(size_t image, size_t size) {
    Bytes b(size, 0);
    b[0] = 'M';
    b[1] = 'Z';
    put16(b, 2, uint16_t(image % 512));
    put16(b, 4, uint16_t((image + 511) / 512));
    put16(b, 0x18, 0x1C);
    return b;
}

// A Windows PE program behind a 128-byte MS-DOS stub, with two sections whose raw data ends
// at 0x1200 and 0x1800.
Bytes pe(size_t size) {
    Bytes b = mz(128, size);
    put16(b, 0x18, 0x40);
    put32(b, 0x3C, 0x80);
    b[0x80] = 'P';
    b[0x81] = 'E';
    put16(b, 0x80 + 6, 2);    // sections
    put16(b, 0x80 + 20, 224); // optional header size
    put32(b, 0x98 + 60, 0x400);
    const size_t table = 0x98 + 224;
    put32(b, table + 16, 0xE00);
    put32(b, table + 20, 0x1000);
    put32(b, table + 40 + 16, 0x200);
    put32(b, table + 40 + 20, 0x1000);
    return b;
}

TEST(ProgramEnd, ByTheProgramsOwnHeader) {
    Bytes ne = mz(128, 4096);
    put16(ne, 0x18, 0x40);
    put32(ne, 0x3C, 0x80);
    ne[0x80] = 'N';
    ne[0x81] = 'E';
    Bytes x(8192, 0);
    x[0] = 'H';
    x[1] = 'U';
    x[0x0E] = 0x10; // text 0x1000 bytes (big-endian)
    x[0x13] = 0x20; // data 0x20
    const Bytes elf = arc::test::readFileBytes(
        (sourceDir() + "/tests/archivers/unarj/fixtures/sfx-elf.exe").toStdString());
    ASSERT_FALSE(elf.empty());
    struct Row {
        const char* what;
        Bytes bytes;
        std::optional<uint64_t> end;
    };
    const Row rows[] = {
        {"MS-DOS, last page partly used", mz(30 * 1024 + 100, 40000), 30 * 1024 + 100},
        {"MS-DOS, last page full", mz(2048, 4096), 2048},
        {"MS-DOS, image past the end of the file", mz(8192, 4096), std::nullopt},
        {"Windows PE: its last section's end", pe(0x2000), 0x1E00},
        {"Windows PE cut inside its sections", pe(0x1000), std::nullopt},
        {"NE behind a stub that does not cover it", ne, std::nullopt},
        {"ELF (arj -je)", elf, 42560},
        {"X68000 .X", x, 64 + 0x1000 + 0x20},
        {"no program", Bytes(4096, 'a'), std::nullopt},
        {"too short for a header", Bytes{'M', 'Z'}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto src = arc::memorySource(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(arc::programEnd(*src), row.end);
    }
    // An LZH header may begin with "HU": a dash after it is no X68000 program.
    Bytes lzh(100, 0);
    lzh[0] = 'H';
    lzh[1] = 'U';
    lzh[2] = '-';
    auto src = arc::memorySource(lzh.data(), lzh.size());
    EXPECT_FALSE(arc::isProgram(*src));
}

} // namespace
