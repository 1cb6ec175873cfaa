/*
 * Finds the header blocks of an ARJ archive held in memory, edits them, and runs the library's
 * checks over the result. A test loads a fixture, locates a block, patches a field through it and
 * passes the bytes to a check, each of which wraps them in a memory source of its own. Block
 * offsets hold only while the layout stays as it was, so they must be found again after bytes are
 * inserted or erased. The stub builders make repeatable filler to put in front of an archive.
 */
#include "tests/archivers/unarj/arj_bytes.h"

#include "archivers/common/report.h"
#include "archivers/unarj/arj_format.h"
#include "tests/archivers/common/damage.h"
#include "tests/support/paths.h"
#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace arjtest {

namespace {

// Reads from the highest byte down, so 60 EA gives 0xEA60. The checked access throws past the end,
// which stops a walk over a cut archive.
uint32_t le(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

std::string fixturePath(const std::string& name) {
    return (sourceDir() + "/tests/archivers/unarj/fixtures/").toStdString() + name;
}

Bytes fixture(const std::string& name) {
    Bytes bytes = arc::test::readFileBytes(fixturePath(name));
    if (bytes.empty()) throw std::runtime_error("missing fixture " + name);
    return bytes;
}

std::vector<Block> blocks(const Bytes& bytes) {
    const Bytes id{0x60, 0xEA};
    // The first 60 EA is taken without checking its CRC-32, so false ids in front of the archive
    // would mislead the walk.
    size_t at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) - bytes.begin();
    std::vector<Block> found;
    for (;;) {
        const auto size = static_cast<uint16_t>(le(bytes, at + 2, 2));
        // A basic header size of zero is the end marker.
        if (size == 0) return found;
        // Id and size take 4 bytes and the CRC-32 another 4: a 34-byte basic header at 0 puts
        // extOffset at 42.
        Block block{at, size, at + 4 + size + 4, 0, 0};
        size_t next = block.extOffset;
        // Each extended header is its 2-byte size, its data and a 4-byte CRC-32; a zero size ends
        // the list, and the data starts right after it.
        while (uint32_t ext = le(bytes, next, 2))
            next += 2 + ext + 4;
        block.dataOffset = next + 2;
        const bool main = found.empty();
        block.compressedSize = main ? 0 : le(bytes, at + 4 + kCompressedSize, 4);
        found.push_back(block);
        at = block.dataOffset + block.compressedSize;
    }
}

// The value goes in before the CRC-32 is computed over the whole basic header. Nothing checks that
// the value fits, so field plus length must stay within basicSize.
void patchHeader(Bytes& bytes, const Block& block, size_t field, const Bytes& value) {
    uint8_t* basic = bytes.data() + block.offset + 4;
    std::copy(value.begin(), value.end(), basic + field);
    putLe32(basic + block.basicSize, static_cast<uint32_t>(crc32(0, basic, block.basicSize)));
}

void patchHeader32(Bytes& bytes, const Block& block, size_t field, uint32_t value) {
    Bytes le32(4);
    putLe32(le32.data(), value);
    patchHeader(bytes, block, field, le32);
}

int16_t testCode(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return arc::resultCode(arc::testArchive(arj::kArjFormat, *src, arc::Command{{"-+"}, "memory"}));
}

bool structureSound(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return arc::checkArchiveStructure(arj::kArjFormat, *src) == arc::Outcome::Ok;
}

bool recognised(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return arc::recogniseArchive(arj::kArjFormat, *src);
}

Bytes dosStub(size_t size) {
    Bytes stub(size);
    uint32_t s = 1;
    // A fixed seed gives the same filler on every run.
    for (uint8_t& b : stub) {
        s = s * 69069 + 1;
        b = static_cast<uint8_t>(s >> 24);
    }
    stub[0] = 'M';
    stub[1] = 'Z';
    // For 30720 bytes the step is 4388, which plants seven pairs of false ids from 512 on. The
    // margin of 64 keeps both inside the stub.
    for (size_t at = 512; at + 64 < size; at += size / 7) {
        const uint8_t tooLong[] = {0x60, 0xEA, 0x29, 0x0A}; // 2601
        std::copy(std::begin(tooLong), std::end(tooLong), stub.begin() + at);
        const uint8_t wrongCrc[] = {0x60, 0xEA, 0x22, 0x00}; // 34 bytes, CRC-32 left random
        std::copy(std::begin(wrongCrc), std::end(wrongCrc), stub.begin() + at + 16);
    }
    return stub;
}

Bytes sizedDosStub(size_t size) {
    Bytes stub = dosStub(size);
    // Pages round up and `last` counts the bytes used in the final one, 0 meaning full: 1000 bytes
    // give 2 and 488, 30720 give 60 and 0.
    const size_t pages = (size + 511) / 512, last = size % 512;
    const uint8_t fields[] = {uint8_t(last), uint8_t(last >> 8), uint8_t(pages),
                              uint8_t(pages >> 8)};
    std::copy(std::begin(fields), std::end(fields), stub.begin() + 2);
    stub[0x18] = 0x1C; // relocations at 0x1C: no new header behind the stub
    stub[0x19] = 0;
    return stub;
}

Verdict testVerdict(const Bytes& bytes) {
    // Opened before the test runs, and still open when the reason is read.
    arc::ReportScope report;
    auto src = arc::memorySource(bytes.data(), bytes.size());
    const arc::TestResult result =
        arc::testArchive(arj::kArjFormat, *src, arc::Command{{"-+"}, "memory"});
    return {static_cast<uint16_t>(arc::resultCode(result)), report.reason(result.outcome)};
}

} // namespace arjtest
