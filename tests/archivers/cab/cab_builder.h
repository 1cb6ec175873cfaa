#pragma once
// Cabinets the tests make themselves, for what no fixture made by a tool here holds: sets whose
// one folder runs through several cabinets, folders of LZX (in uncompressed LZX blocks, which
// libmspack decodes like any other), several folders of several methods.

#include "tests/archivers/cab/cab_bytes.h"

#include <string>
#include <vector>

namespace cabtest {

struct MadeBlock {
    Bytes data;
    uint16_t uncompressed; // 0: the block goes on in the next cabinet
};

struct MadeFolder {
    uint16_t compression; // 0 stored, 1 MSZIP, 0x0F03 LZX with a 32 KiB window...
    std::vector<MadeBlock> blocks;
};

struct MadeFile {
    std::string name;
    uint32_t size;
    uint32_t offset; // in its folder's stream
    uint16_t folder; // or 0xFFFD, 0xFFFE, 0xFFFF
};

struct MadeCabinet {
    uint16_t setId = 0x5E7;
    uint16_t index = 0;
    std::string prev, next; // file names of the neighbours, empty for none
    bool reserve = false;
    uint16_t headerReserve = 0;
    uint8_t folderReserve = 0, dataReserve = 0;
    bool checksums = true;
    std::vector<MadeFolder> folders;
    std::vector<MadeFile> files;
};

Bytes build(const MadeCabinet& cabinet);

// `data` in stored blocks of 32 KiB (the last one shorter).
std::vector<MadeBlock> storedBlocks(const Bytes& data);
// `data` as one LZX stream of uncompressed blocks, cut into data blocks of 32 KiB of output.
std::vector<MadeBlock> lzxBlocks(const Bytes& data);

// Bytes that are not all alike, from a seed.
Bytes madeData(size_t size, uint32_t seed);

// A set of three cabinets (set.1.cab, set.2.cab, set.3.cab) over one stored folder of three
// files: a.txt (40000 bytes) runs from the first cabinet into the second, b.txt (30000) lies in
// the second, c.txt (20000) runs from the second into the third; the second and third data
// blocks each begin in one cabinet and end in the next.
std::vector<std::pair<std::string, Bytes>> madeSet();

} // namespace cabtest
