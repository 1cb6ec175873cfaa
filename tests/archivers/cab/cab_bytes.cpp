/*
 * Reads and edits cabinets as plain bytes at fixed offsets, apart from the library's own parser,
 * and runs the library's checks on them. layout finds the tables, dataBlocks walks a folder's
 * blocks from there, and fixChecksum takes one of those blocks after an edit. The offsets they
 * return hold until an edit moves or resizes something. The checks take memory or a file and share
 * the same calls behind both.
 */
#include "tests/archivers/cab/cab_bytes.h"

#include "archivers/cab/cab_format.h"
#include "archivers/common/report.h"
#include "tests/archivers/common/damage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>

namespace cabtest {

std::string libmspackCorpus() {
    if (const char* folder = std::getenv("TESSARINE_CAB_CORPUS")) return folder;
    return std::string(TESSARINE_SOURCE_DIR) + "/../shared/corpus/cab-libmspack";
}

std::string fixturePath(const std::string& name) {
    const std::string corpus = "libmspack/";
    if (name.starts_with(corpus)) return libmspackCorpus() + "/" + name.substr(corpus.size());
    return std::string(TESSARINE_SOURCE_DIR) + "/tests/archivers/cab/fixtures/" + name;
}

Bytes fixture(const std::string& name) {
    Bytes bytes = arc::test::readFileBytes(fixturePath(name));
    // EXPECT lets the function return, so a missing fixture marks the test failed and hands back
    // empty bytes; get16 or put16 on those then throws.
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

uint16_t get16(const Bytes& b, size_t at) {
    // at() throws std::out_of_range past the end, so a wrong offset ends the test instead of
    // reading stray memory.
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t get32(const Bytes& b, size_t at) {
    // The cast comes before the shift because a uint16_t would be promoted to int, where a high
    // half of 0x8000 or more does not fit.
    return get16(b, at) | static_cast<uint32_t>(get16(b, at + 2)) << 16;
}
void put16(Bytes& b, size_t at, uint16_t value) {
    b.at(at) = static_cast<uint8_t>(value);
    b.at(at + 1) = static_cast<uint8_t>(value >> 8);
}
void put32(Bytes& b, size_t at, uint32_t value) {
    put16(b, at, static_cast<uint16_t>(value));
    put16(b, at + 2, static_cast<uint16_t>(value >> 16));
}

namespace {

// Returns the offset just behind the terminating zero.
size_t skipName(const Bytes& b, size_t at) {
    while (b.at(at) != 0)
        ++at;
    return at + 1;
}

} // namespace

Layout layout(const Bytes& b) {
    Layout l{};
    const uint16_t flags = get16(b, 30);
    size_t at = 36;
    size_t folderReserve = 0;
    if (flags & 4) {
        // The reserve sizes are at 36 (header, 16 bits), 38 (folder) and 39 (data block). A header
        // reserve of 20 puts the names at 36 + 4 + 20 = 60.
        at += 4 + get16(b, 36);
        folderReserve = b.at(38);
        l.dataReserve = b.at(39);
    }
    for (unsigned names = ((flags & 1) ? 2 : 0) + ((flags & 2) ? 2 : 0); names > 0; --names)
        at = skipName(b, at);
    l.foldersAt = at;
    l.folderSize = 8 + folderReserve;
    // Taken from the header, not worked out from the end of the folder table, so a gap between the
    // two tables does no harm.
    l.filesAt = get32(b, 16);
    at = l.filesAt;
    for (uint16_t i = 0; i < get16(b, 28); ++i) {
        l.files.push_back(at);
        at = skipName(b, at + 16);
    }
    return l;
}

std::vector<DataBlock> dataBlocks(const Bytes& b, size_t folder) {
    const Layout l = layout(b);
    const size_t entry = l.foldersAt + folder * l.folderSize;
    size_t at = get32(b, entry);
    std::vector<DataBlock> blocks;
    for (uint16_t i = 0; i < get16(b, entry + 4); ++i) {
        // size counts the data alone, so the next header lies at dataAt + size. With no reserve, a
        // block at 81 holding 32768 bytes has its data at 89 and its successor at 32857.
        DataBlock block{at, at + 8 + l.dataReserve, get16(b, at + 4), get16(b, at + 6)};
        blocks.push_back(block);
        at = block.dataAt + block.size;
    }
    return blocks;
}

// The block must lie wholly inside b, as the sum reads through plain pointers without bounds
// checks.
void fixChecksum(Bytes& b, const DataBlock& block) {
    const auto sum = [](const uint8_t* p, size_t len, uint32_t seed) {
        size_t i = 0;
        for (; i + 4 <= len; i += 4)
            seed ^= uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 |
                    uint32_t(p[i + 3]) << 24;
        // One to three bytes left over go in with the first one highest, unlike the little-endian
        // words above: AA BB CC adds 0xAABBCC.
        uint32_t last = 0;
        switch (len - i) {
        case 3:
            last |= uint32_t(p[i++]) << 16;
            [[fallthrough]];
        case 2:
            last |= uint32_t(p[i++]) << 8;
            [[fallthrough]];
        case 1:
            last |= p[i];
        }
        return seed ^ last;
    };
    // The size is read from the bytes again, not from block.size, so an edit made after dataBlocks
    // counts. The result then seeds the sum over the two size fields.
    const uint32_t data = sum(b.data() + block.dataAt, get16(b, block.at + 4), 0);
    put32(b, block.at, sum(b.data() + block.at + 4, 4, data));
}

// size must be at least 26, since the last field written ends at 0x19.
Bytes sizedDosStub(size_t size) {
    Bytes stub(size);
    uint32_t s = 1;
    for (uint8_t& byte : stub) {
        s = s * 69069 + 1;
        byte = static_cast<uint8_t>(s >> 24);
    }
    stub[0] = 'M';
    stub[1] = 'Z';
    // The size is told as bytes in the last 512-byte page (0 for a full one) and pages rounded up:
    // 1000 gives 488 and 2, that is 512 + 488.
    put16(stub, 2, static_cast<uint16_t>(size % 512));
    put16(stub, 4, static_cast<uint16_t>((size + 511) / 512));
    put16(stub, 0x18, 0x1C); // no new header behind the stub
    return stub;
}

namespace {

Verdict verdictOf(arc::ByteSource& src) {
    arc::ReportScope report;
    const arc::TestResult result =
        arc::testArchive(cab::kCabFormat, src, arc::Command{{"-t"}, "cabinet"});
    return {static_cast<uint16_t>(arc::resultCode(result)), report.reason(result.outcome),
            arc::test::readable(report.text(result.outcome))};
}

} // namespace

Verdict testVerdict(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return verdictOf(*src);
}

Verdict testFile(const std::string& path) {
    arc::Outcome why;
    auto src = arc::openFile(path.c_str(), why);
    // A file that does not open gets a code and reason made here, so the failed comparison in a
    // test shows the path.
    if (!src) return {0xFFFF, "cannot open " + path, ""};
    return verdictOf(*src);
}

bool structureSound(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return arc::checkArchiveStructure(cab::kCabFormat, *src) == arc::Outcome::Ok;
}

// Also false when the file cannot be opened, so a test expecting false should be sure that the
// file exists.
bool structureSoundFile(const std::string& path) {
    arc::Outcome why;
    auto src = arc::openFile(path.c_str(), why);
    return src && arc::checkArchiveStructure(cab::kCabFormat, *src) == arc::Outcome::Ok;
}

bool recognised(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return arc::recogniseArchive(cab::kCabFormat, *src);
}

ScratchDir::ScratchDir() {
    // mkdtemp writes the chosen name over the XXXXXX, so the string must be writable and dir_ is
    // set after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "cabtest-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void ScratchDir::write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace cabtest
