#pragma once
// Fixtures of the CAB.DLL tests as bytes, the places in a cabinet the tests edit, and short ways
// to run the library's checks over bytes in memory or over files (a set's cabinets are found
// beside the file tested).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cabtest {

using Bytes = std::vector<uint8_t>;

// A fixture's path: relative to fixtures/, or "libmspack/NAME", one of libmspack's test cabinets
// (libmspack-corpus.tsv), which the tree does not hold: they are read from the shared corpus's
// cab-libmspack folder, or from the folder TESSARINE_CAB_CORPUS names.
std::string fixturePath(const std::string& name);
Bytes fixture(const std::string& name);
std::string libmspackCorpus();
// Tests of libmspack's cabinets skip without them.
#define SKIP_WITHOUT_LIBMSPACK_CORPUS()                                                            \
    if (!std::filesystem::is_directory(cabtest::libmspackCorpus()))                                \
    GTEST_SKIP() << "libmspack's test cabinets are not at " << cabtest::libmspackCorpus()

// Where the tables of a cabinet lie (a cabinet at the start of `bytes`, without reserves
// unless its header says so).
struct Layout {
    size_t foldersAt;          // the first folder entry
    size_t folderSize;         // of each folder entry, its reserve included
    size_t filesAt;            // the first file entry
    std::vector<size_t> files; // each file entry
    uint8_t dataReserve;
};
Layout layout(const Bytes& bytes);

// The data blocks of folder `folder` in this cabinet.
struct DataBlock {
    size_t at; // its header
    size_t dataAt;
    uint16_t size;
    uint16_t uncompressed;
};
std::vector<DataBlock> dataBlocks(const Bytes& bytes, size_t folder = 0);

void put16(Bytes& bytes, size_t at, uint16_t value);
void put32(Bytes& bytes, size_t at, uint32_t value);
uint16_t get16(const Bytes& bytes, size_t at);
uint32_t get32(const Bytes& bytes, size_t at);

// Computes a block's checksum again, byte by byte (independently of the library's), after an
// edit of its data or sizes, so a row tests the edit and not the checksum.
void fixChecksum(Bytes& bytes, const DataBlock& block);

// A DOS program of `size` bytes whose MS-DOS header tells its size, as a real stub's does.
Bytes sizedDosStub(size_t size);

// The test command's result code and the reason the library reports for it, and its whole
// report as a person reads it; over memory or over a file.
struct Verdict {
    uint16_t code;
    std::string reason;
    std::string report;
};
Verdict testVerdict(const Bytes& bytes);
Verdict testFile(const std::string& path);
bool structureSound(const Bytes& bytes); // mode 2
bool structureSoundFile(const std::string& path);
bool recognised(const Bytes& bytes); // mode 0

// A folder of its own, removed with what it holds.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const Bytes& bytes) const;

  private:
    std::filesystem::path dir_;
};

} // namespace cabtest
