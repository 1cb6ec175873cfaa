/*
 * Makes cabinets in memory as bytes for the tests. A caller cuts data into blocks with
 * storedBlocks or lzxBlocks, describes folders and files around them, and build writes it out:
 * sizes first, because the header and folder entries hold absolute offsets, then the tables and
 * the data. Checksums come last, computed on the finished bytes through dataBlocks and
 * fixChecksum. madeSet goes the whole way for three cabinets that share one folder.
 */
#include "tests/archivers/cab/cab_builder.h"

#include <algorithm>

namespace cabtest {

namespace {

// Keeps the low 16 bits and drops the rest without a sign, so counts and sizes passed here must
// fit: 0x12345 is written as 45 23.
void add16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void add32(Bytes& b, uint32_t v) {
    add16(b, v & 0xFFFF);
    add16(b, v >> 16);
}
void addName(Bytes& b, const std::string& name) {
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
}

// The bits of an LZX stream: 16-bit little-endian words, each filled from its top bit.
class LzxBits {
  public:
    // Writes the lowest `bits` bits of value, highest first, and a value may run over from one
    // word into the next.
    void put(uint32_t value, unsigned bits) {
        while (bits-- > 0) {
            word_ = static_cast<uint16_t>(word_ << 1 | ((value >> bits) & 1));
            if (++used_ == 16) flush();
        }
    }
    // To the next word; a header that ends on a word boundary is followed by a whole word of
    // padding, as an uncompressed block's header always is.
    void align(Bytes& out) {
        if (used_ == 0) put(0, 16);
        // The sixteenth bit makes put flush and set used_ back to 0, which ends this loop.
        while (used_ != 0)
            put(0, 1);
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        bytes_.clear();
    }

  private:
    void flush() {
        bytes_.push_back(static_cast<uint8_t>(word_));
        bytes_.push_back(static_cast<uint8_t>(word_ >> 8));
        word_ = 0;
        used_ = 0;
    }
    Bytes bytes_;
    uint16_t word_ = 0;
    unsigned used_ = 0;
};

constexpr size_t kFrame = 32768;
constexpr uint8_t kSignature[4] = {'M', 'S', 'C', 'F'};

} // namespace

Bytes madeData(size_t size, uint32_t seed) {
    Bytes data(size);
    for (uint8_t& byte : data) {
        // The arithmetic wraps at 32 bits, so a seed gives the same bytes on every run. The letter
        // comes from the top byte because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 69069 + 1;
        byte = static_cast<uint8_t>('a' + (seed >> 24) % 26);
    }
    return data;
}

std::vector<MadeBlock> storedBlocks(const Bytes& data) {
    std::vector<MadeBlock> blocks;
    // Empty data gives no blocks, not one empty block.
    for (size_t at = 0; at < data.size(); at += kFrame) {
        const size_t n = std::min(kFrame, data.size() - at);
        blocks.push_back({Bytes(data.begin() + at, data.begin() + at + n),
                          static_cast<uint16_t>(n == kFrame ? 0x8000 : n)});
    }
    return blocks;
}

std::vector<MadeBlock> lzxBlocks(const Bytes& data) {
    // One uncompressed LZX block (of at most 2^24 - 1 bytes, plenty for a test): no E8
    // translation, block type 3 and its length, the three repeated offsets, the bytes, and a
    // padding byte after an odd length.
    Bytes stream;
    LzxBits bits;
    bits.put(0, 1);
    bits.put(3, 3);
    // The header is 1 + 3 + 24 = 28 bits, so align adds 4 zero bits. For 40000 bytes (0x009C40)
    // the words are 0x3009 and 0xC400, stored as 09 30 00 C4.
    bits.put(static_cast<uint32_t>(data.size()), 24);
    bits.align(stream);
    for (int r = 0; r < 3; ++r)
        add32(stream, 1);
    const size_t headerSize = stream.size();
    stream.insert(stream.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) stream.push_back(0);
    // Each data block gives one frame of 32 KiB; its bytes are the stream's bytes of that frame.
    std::vector<MadeBlock> blocks;
    size_t at = 0;
    // The first data block also carries the 16 header bytes, and the last takes the padding byte
    // if there is one. For 40000 bytes the blocks hold 32784 and 7232 bytes but unpack to 32768
    // and 7232.
    for (size_t out = 0; out < data.size(); out += kFrame) {
        const size_t frame = std::min(kFrame, data.size() - out);
        size_t end = headerSize + out + frame;
        if (out + frame == data.size()) end = stream.size();
        blocks.push_back({Bytes(stream.begin() + at, stream.begin() + end),
                          static_cast<uint16_t>(frame == kFrame ? 0x8000 : frame)});
        at = end;
    }
    return blocks;
}

Bytes build(const MadeCabinet& c) {
    // Bit 1 says a previous cabinet is named, 2 a next one, 4 that reserve sizes follow; layout
    // reads the same bits.
    const uint16_t flags = static_cast<uint16_t>((c.prev.empty() ? 0 : 1) |
                                                 (c.next.empty() ? 0 : 2) | (c.reserve ? 4 : 0));
    Bytes names;
    // A neighbour takes two strings, its file name and its disk name, the previous cabinet's pair
    // before the next one's. layout skips two strings for a set bit, so both must be written.
    if (!c.prev.empty()) addName(names, c.prev), addName(names, "disk");
    if (!c.next.empty()) addName(names, c.next), addName(names, "disk");
    // 36 bytes are the fixed header; the 4 are the fields for the three reserve sizes.
    const size_t headerSize = 36 + (c.reserve ? 4 + c.headerReserve : 0) + names.size();
    const size_t foldersSize = c.folders.size() * (8 + c.folderReserve);
    size_t filesSize = 0;
    for (const MadeFile& f : c.files)
        filesSize += 16 + f.name.size() + 1;
    // For the first cabinet of madeSet: header 36 + 10 + 5 = 51, one folder entry 8, one file
    // entry 16 + 6 = 22, so the data begins at 81.
    size_t dataAt = headerSize + foldersSize + filesSize;

    Bytes folders, files, data;
    for (const MadeFolder& folder : c.folders) {
        // data holds the blocks of the earlier folders at this point, so its size is this folder's
        // distance from dataAt. The entry must be written before the folder's own blocks are
        // added.
        add32(folders, static_cast<uint32_t>(dataAt + data.size()));
        add16(folders, static_cast<uint32_t>(folder.blocks.size()));
        add16(folders, folder.compression);
        folders.insert(folders.end(), c.folderReserve, 0xF0);
        for (const MadeBlock& block : folder.blocks) {
            Bytes h;
            // The checksum's place; it stays zero when c.checksums is false.
            add32(h, 0);
            add16(h, static_cast<uint32_t>(block.data.size()));
            add16(h, block.uncompressed);
            // The reserve lies between the 8-byte block header and the data, and the size field
            // above does not count it.
            h.insert(h.end(), c.dataReserve, 0xD0);
            h.insert(h.end(), block.data.begin(), block.data.end());
            data.insert(data.end(), h.begin(), h.end());
        }
    }
    for (const MadeFile& f : c.files) {
        add32(files, f.size);
        add32(files, f.offset);
        add16(files, f.folder);
        add16(files, 0x2A21); // a date
        add16(files, 0x6000); // a time
        add16(files, 0x20);   // archive
        addName(files, f.name);
    }
    Bytes out;
    out.insert(out.end(), kSignature, kSignature + 4);
    add32(out, 0);
    add32(out, static_cast<uint32_t>(dataAt + data.size()));
    add32(out, 0);
    add32(out, static_cast<uint32_t>(headerSize + foldersSize));
    add32(out, 0);
    out.push_back(3);
    out.push_back(1);
    add16(out, static_cast<uint32_t>(c.folders.size()));
    add16(out, static_cast<uint32_t>(c.files.size()));
    add16(out, flags);
    add16(out, c.setId);
    add16(out, c.index);
    if (c.reserve) {
        add16(out, c.headerReserve);
        out.push_back(c.folderReserve);
        out.push_back(c.dataReserve);
        out.insert(out.end(), c.headerReserve, 0xE0);
    }
    out.insert(out.end(), names.begin(), names.end());
    out.insert(out.end(), folders.begin(), folders.end());
    out.insert(out.end(), files.begin(), files.end());
    out.insert(out.end(), data.begin(), data.end());
    // fixChecksum reads the size fields and data from the finished file, and dataBlocks finds them
    // through the header and tables, so this has to follow the last insertion.
    if (c.checksums)
        for (size_t i = 0; i < c.folders.size(); ++i)
            for (const DataBlock& block : dataBlocks(out, i))
                fixChecksum(out, block);
    return out;
}

std::vector<std::pair<std::string, Bytes>> madeSet() {
    const Bytes stream = madeData(90000, 3);
    std::vector<MadeBlock> blocks = storedBlocks(stream); // 32768, 32768, 24464
    // Blocks 2 and 3 are cut in two, their first parts ending the first and second cabinets.
    const auto cut = [](const MadeBlock& block, size_t at) {
        // The first part gets uncompressed size 0, the sign that the block goes on; the second
        // carries the size of the whole block. Cutting 32768 at 10000 leaves parts of 10000 and
        // 22768 bytes.
        return std::pair{
            MadeBlock{Bytes(block.data.begin(), block.data.begin() + at), 0},
            MadeBlock{Bytes(block.data.begin() + at, block.data.end()), block.uncompressed}};
    };
    const auto [b2a, b2b] = cut(blocks[1], 10000);
    const auto [b3a, b3b] = cut(blocks[2], 5000);
    MadeCabinet one, two, three;
    // The neighbours are named in capitals while the set is returned under small letters, so on a
    // file system that tells case apart a reader must look for them without regard to case.
    one.next = "SET.2.CAB";
    one.folders = {{0, {blocks[0], b2a}}};
    // a.txt ends at 40000, inside the block from 32768 to 65536 that the second cabinet completes.
    // Hence it is listed in both, with 0xFFFE here (goes on in the next) and 0xFFFD there (came
    // from the previous).
    one.files = {{"a.txt", 40000, 0, 0xFFFE}};
    two.index = 1;
    two.prev = "SET.1.CAB";
    two.next = "SET.3.CAB";
    two.folders = {{0, {b2b, b3a}}};
    two.files = {
        {"a.txt", 40000, 0, 0xFFFD}, {"b.txt", 30000, 40000, 0}, {"c.txt", 20000, 70000, 0xFFFE}};
    three.index = 2;
    three.prev = "SET.2.CAB";
    three.folders = {{0, {b3b}}};
    // Size and offset repeat those in the second cabinet: offsets count from the start of the
    // folder's whole stream, not from this cabinet's share of 19464 bytes.
    three.files = {{"c.txt", 20000, 70000, 0xFFFD}};
    return {{"set.1.cab", build(one)}, {"set.2.cab", build(two)}, {"set.3.cab", build(three)}};
}

} // namespace cabtest
