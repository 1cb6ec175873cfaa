// CAB.DLL's three checks over the fixtures and over copies damaged in one known place.
#include "archivers/common/result_codes.h"
#include "tests/archivers/cab/cab_bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace cabtest;

// stored.cab, mszip.cab: text.txt (two blocks), data.bin and empty.txt, made by gcab; the rest
// are libmspack's cabinets that its tests open and extract (MANIFEST.tsv): LZX and Quantum
// folders, two folders, every kind of reserve, a cabinet behind 6 bytes of other data.
void expectSound(const std::vector<const char*>& fixtures) {
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const Bytes bytes = fixture(name);
        const Verdict verdict = testVerdict(bytes);
        EXPECT_EQ(verdict.code, 0) << verdict.reason;
        EXPECT_TRUE(structureSound(bytes));
        EXPECT_TRUE(recognised(bytes));
    }
}

TEST(CabFormat, SoundCabinetsPass) {
    expectSound({"stored.cab", "mszip.cab"});
    EXPECT_EQ(testVerdict(fixture("mszip.cab")).report, "ok text.txt\nok data.bin\nok empty.txt\n");
}

TEST(CabFormat, LibmspacksSoundCabinetsPass) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    expectSound({
        "libmspack/normal_2files_1folder.cab",
        "libmspack/normal_2files_2folders.cab",
        "libmspack/mszip_lzx_qtm.cab",
        "libmspack/reserve_---.cab",
        "libmspack/reserve_-F-.cab",
        "libmspack/reserve_--D.cab",
        "libmspack/reserve_HFD.cab",
        "libmspack/search_basic.cab",
    });
    // Code 0 alone would not show that each folder was reached; a line for each of the three files
    // does.
    EXPECT_EQ(testVerdict(fixture("libmspack/mszip_lzx_qtm.cab")).report,
              "ok mszip.txt\nok lzx.txt\nok qtm.txt\n");
}

// A cabinet without data checksums (0 means none) is tested by decoding alone.
TEST(CabFormat, BlocksWithoutChecksumsAreDecoded) {
    for (const char* name : {"stored.cab", "mszip.cab"}) {
        SCOPED_TRACE(name);
        Bytes bytes = fixture(name);
        // The checksum is the first field of a block's header, at block.at; the two sizes at 4 and
        // 6 behind it stay, so the walk over the blocks finds them as before.
        for (const DataBlock& block : dataBlocks(bytes))
            put32(bytes, block.at, 0);
        EXPECT_EQ(testVerdict(bytes).code, 0);
    }
}

// libmspack's damaged cabinets, as its tests classify them: none opens, or none extracts.
TEST(CabFormat, LibmspackDamagedCabinetsFail) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    struct Row {
        const char* fixture;
        uint16_t expected;
        const char* reason;
    };
    // A file that ends before its tables or its stated size is a read error, fields that cannot be
    // right are a broken header, and streams that stop decoding are broken data.
    const Row rows[] = {
        {"bad_signature.cab", arc::kNotArchive, ""},
        {"bad_nofolders.cab", arc::kBrokenHeader, "lists no folders"},
        {"bad_nofiles.cab", arc::kBrokenHeader, "lists no files"},
        {"bad_folderindex.cab", arc::kBrokenHeader, "folder 1, of 1 folders"},
        {"partial_shortheader.cab", arc::kReadError, "ends inside the cabinet header"},
        {"partial_nofiles.cab", arc::kReadError, "cut short"},
        {"partial_shortfile1.cab", arc::kReadError, "cut short"},
        {"partial_str_shortfname.cab", arc::kReadError, "cut short"},
        {"partial_nodata.cab", arc::kReadError, "cut short"},
        {"cve-2010-2800-mszip-infinite-loop.cab", arc::kBrokenData, ""},
        {"cve-2014-9556-qtm-infinite-loop.cab", arc::kBrokenHeader, "of folder 0, which holds 191"},
        {"cve-2015-4470-mszip-over-read.cab", arc::kBrokenHeader, "version 129.3 is none"},
        {"cve-2015-4471-lzx-under-read.cab", arc::kReadError, "cut short"},
        {"lzx-main-tree-no-lengths.cab", arc::kBrokenData, "LZX data breaks"},
        {"lzx-premature-matches.cab", arc::kBrokenData, "LZX data breaks"},
        {"filename-read-violation-2.cab", arc::kReadError, "cut short"},
        {"filename-read-violation-3.cab", arc::kBrokenHeader, "of folder 0, which holds 0"},
        {"filename-read-violation-4.cab", arc::kBrokenHeader, "lies past the cabinet's end"},
        // Its first folder is sound, its second of a compression type that is none.
        {"cve-2014-9732-folders-segfault.cab", arc::kBrokenHeader, "compression type 15 is none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const Verdict verdict = testVerdict(fixture(std::string("libmspack/") + row.fixture));
        EXPECT_EQ(verdict.code, row.expected) << std::hex << verdict.code << " " << verdict.reason;
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos) << verdict.reason;
    }
}

using Edit = std::function<void(Bytes&)>;

// One damage and what both checks must say of the damaged copy. The two answers differ for faults
// in the data: the test command reads it and fails, mode 2 keeps to the headers and passes.
struct Damage {
    const char* name;
    const char* fixture;
    Edit edit;
    uint16_t expected;   // test command
    bool structureSound; // mode 2
    const char* reason;  // a part of the reason reported
};

void runRows(const std::vector<Damage>& rows) {
    for (const Damage& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " in " + row.fixture);
        Bytes bytes = fixture(row.fixture);
        // The edit runs while the copy is still sound, because it may find its place by walking
        // the tables and blocks.
        row.edit(bytes);
        const Verdict verdict = testVerdict(bytes);
        EXPECT_EQ(verdict.code, row.expected) << std::hex << verdict.code << " " << verdict.reason;
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos) << verdict.reason;
        EXPECT_EQ(structureSound(bytes), row.structureSound);
    }
}

// Field offsets of the header, a folder entry, a file entry and a data block header.
constexpr size_t kCabinetSize = 8, kMajorVersion = 25, kFolderCount = 26, kFileCount = 28;
// These count from the start of a folder entry, not of the cabinet; the two lines below count from
// a file entry and from DataBlock::at in the same way.
constexpr size_t kDataOffset = 0, kBlockCount = 4, kCompression = 6;
constexpr size_t kFileSize = 0, kFolderStart = 4, kFolderIndex = 8;
constexpr size_t kBlockSize = 4, kBlockUncompressed = 6;

size_t folderEntry(const Bytes& b) {
    return layout(b).foldersAt;
}
size_t fileEntry(const Bytes& b, size_t index) {
    return layout(b).files.at(index);
}

// The middle of the first block's data; a flipped byte there fails its checksum.
void flipData(Bytes& b) {
    const DataBlock first = dataBlocks(b).front();
    // XOR with a single bit changes the byte whatever it held, and the middle of the block keeps
    // clear of its header and, in mszip.cab, of the CK mark at its start.
    b[first.dataAt + first.size / 2] ^= 0x10;
}

TEST(CabFormat, DamagedDataFailsItsBlockChecksum) {
    // The reasons count folders from 0 but data blocks from 1, so front() is data block 1 and
    // back(), in this folder of two blocks, data block 2. Mode 2 passes, as it compares no
    // checksums.
    runRows({
        {"flipped data byte", "stored.cab", flipData, arc::kMemberCrc, true, "checksum"},
        {"flipped data byte", "mszip.cab", flipData, arc::kMemberCrc, true,
         "member \"text.txt\": folder 0, data block 1 (at"},
        {"flipped checksum byte", "mszip.cab",
         [](Bytes& b) { b[dataBlocks(b).back().at + 1] ^= 0x01; }, arc::kMemberCrc, true,
         "data block 2"},
    });
}

TEST(CabFormat, DamageInLibmspacksCabinets) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    // 60001 is the least reserve size over the limit. It goes to offset 36, just behind the fixed
    // header, where a cabinet with reserves keeps the size of its header reserve.
    runRows({
        {"flipped data byte", "libmspack/mszip_lzx_qtm.cab",
         [](Bytes& b) {
             const DataBlock lzx = dataBlocks(b, 1).front();
             b[lzx.dataAt + 3] ^= 0x04;
         },
         arc::kMemberCrc, true, "member \"lzx.txt\""},
        {"header reserve over 60000", "libmspack/reserve_HFD.cab",
         [](Bytes& b) { put16(b, 36, 60001); }, arc::kBrokenHeader, false, "over 60000"},
    });
}

// One byte of the first block's uncompressed size given to the second, checksums put right.
void moveByte(Bytes& b) {
    const std::vector<DataBlock> blocks = dataBlocks(b);
    // The sum stays the same: sizes of 32768 and 1000 would become 32767 and 1001. So the files
    // still fit the folder, mode 2 passes, and only decoding the block can show the fault.
    put16(b, blocks[0].at + kBlockUncompressed, blocks[0].uncompressed - 1);
    put16(b, blocks[1].at + kBlockUncompressed, blocks[1].uncompressed + 1);
    // The blocks are read again because a block's checksum covers its size fields too, and both
    // have just changed.
    for (const DataBlock& block : dataBlocks(b))
        fixChecksum(b, block);
}

// Edits with the block's checksum put right: the decoder itself must find them.
TEST(CabFormat, DataThatDoesNotDecodeFails) {
    // Wraps an edit of one block so that its checksum is right afterwards; otherwise the checksum
    // would fail first with kMemberCrc and the decoder's own check would not be reached.
    const auto inBlock = [](size_t index, std::function<void(Bytes&, const DataBlock&)> edit) {
        return [index, edit](Bytes& b) {
            const DataBlock block = dataBlocks(b).at(index);
            edit(b, block);
            // Looked up anew, since the edit may have changed the sizes in the block's header.
            fixChecksum(b, dataBlocks(b).at(index));
        };
    };
    // In the row of deflate block type 3, offset 2 is the first deflate byte behind the two bytes
    // of the CK mark. Its bit 0 marks the last block and bits 1 and 2 hold the type, so OR with
    // 0x06 gives type 3, which deflate reserves.
    runRows({
        {"no CK mark", "mszip.cab",
         inBlock(0, [](Bytes& b, const DataBlock& d) { b[d.dataAt] = 'X'; }), arc::kBrokenData,
         true, "MSZIP mark"},
        // The folder's length stays what it was: one byte moves from the first block to the
        // second.
        {"a block's uncompressed size one less", "mszip.cab", moveByte, arc::kBrokenData, true,
         "decodes to more than"},
        {"deflate block type 3", "mszip.cab",
         inBlock(0, [](Bytes& b, const DataBlock& d) { b[d.dataAt + 2] |= 0x06; }),
         arc::kBrokenData, true, "deflate data is broken"},
        {"a block's uncompressed size one less", "stored.cab", moveByte, arc::kBrokenData, true,
         "bytes stored, the block says"},
    });
}

TEST(CabFormat, DamagedTablesGiveTheirCode) {
    // Each row breaks something both checks read, so mode 2 fails as well. A second folder counted
    // makes the folder table 8 bytes longer, past the start of the file entries. 0xFFFD is the
    // folder index of a file continued from a previous cabinet. In 0x1603 the low bits, 3, mean
    // LZX and 0x16 is the window's exponent, 22, one over the largest, 21.
    runRows({
        {"major version 2", "mszip.cab", [](Bytes& b) { b[kMajorVersion] = 2; }, arc::kBrokenHeader,
         false, "version 2.3"},
        {"cabinet size one more", "mszip.cab",
         [](Bytes& b) { put32(b, kCabinetSize, get32(b, kCabinetSize) + 1); }, arc::kReadError,
         false, "cut short"},
        {"two folders counted", "mszip.cab", [](Bytes& b) { put16(b, kFolderCount, 2); },
         arc::kBrokenHeader, false, "starts inside the header or the folder table"},
        {"no files counted", "mszip.cab", [](Bytes& b) { put16(b, kFileCount, 0); },
         arc::kBrokenHeader, false, "lists no files"},
        {"a file of folder 5", "mszip.cab",
         [](Bytes& b) { put16(b, fileEntry(b, 1) + kFolderIndex, 5); }, arc::kBrokenHeader, false,
         "file \"data.bin\": folder 5, of 1 folders"},
        {"continued from a cabinet not named", "mszip.cab",
         [](Bytes& b) { put16(b, fileEntry(b, 0) + kFolderIndex, 0xFFFD); }, arc::kBrokenHeader,
         false, "continues from a previous cabinet, and the header names none"},
        {"a file past its folder's end", "mszip.cab",
         [](Bytes& b) { put32(b, fileEntry(b, 1) + kFileSize, 40000); }, arc::kBrokenHeader, false,
         "which holds"},
        {"overlapping files", "mszip.cab",
         [](Bytes& b) { put32(b, fileEntry(b, 1) + kFolderStart, 100); }, arc::kBrokenHeader, false,
         "files \"text.txt\" and \"data.bin\" overlap in folder 0"},
        {"folder data past the end", "mszip.cab",
         [](Bytes& b) { put32(b, folderEntry(b) + kDataOffset, 0x00100000); }, arc::kBrokenHeader,
         false, "lies past the cabinet's end"},
        {"folder data inside the tables", "mszip.cab",
         [](Bytes& b) { put32(b, folderEntry(b) + kDataOffset, 40); }, arc::kBrokenHeader, false,
         "starts inside the tables"},
        {"one block fewer", "mszip.cab",
         [](Bytes& b) {
             put16(b, folderEntry(b) + kBlockCount, get16(b, folderEntry(b) + kBlockCount) - 1);
         },
         arc::kBrokenHeader, false, "which holds"},
        {"one block more", "mszip.cab",
         [](Bytes& b) {
             put16(b, folderEntry(b) + kBlockCount, get16(b, folderEntry(b) + kBlockCount) + 1);
         },
         arc::kBrokenHeader, false, "runs past the cabinet's end"},
        {"block data over 38 KiB", "mszip.cab",
         [](Bytes& b) { put16(b, dataBlocks(b).front().at + kBlockSize, 40000); },
         arc::kBrokenHeader, false, "are over 38912"},
        {"compression type 7", "mszip.cab",
         [](Bytes& b) { put16(b, folderEntry(b) + kCompression, 7); }, arc::kBrokenHeader, false,
         "compression type 7 is none"},
        {"LZX window of 2^22", "mszip.cab",
         [](Bytes& b) { put16(b, folderEntry(b) + kCompression, 0x1603); }, arc::kBrokenHeader,
         false, "LZX window of 2^22"},
        {"the last name without its NUL", "mszip.cab",
         [](Bytes& b) {
             // With the data cut away the tables end the cabinet, and its last byte is the NUL of
             // the last name.
             b.resize(dataBlocks(b).front().at);
             b.back() = 'x';
             // The stated size follows the new length; left as it was, the cabinet would fail as
             // cut short, with kReadError, before the name matters.
             put32(b, kCabinetSize, static_cast<uint32_t>(b.size()));
         },
         arc::kBrokenHeader, false, "runs past the cabinet's end"},
    });
}

// Cut anywhere, a cabinet fails: inside its header, its tables or its data.
TEST(CabFormat, CabinetsCutAnywhereFail) {
    const Bytes whole = fixture("mszip.cab");
    // 10 ends inside the 36 bytes of the fixed header; the last cut loses a single byte, which the
    // header's cabinet size gives away.
    for (size_t length :
         {size_t{10}, size_t{40}, size_t{70}, size_t{120}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(length);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        const Verdict verdict = testVerdict(cut);
        EXPECT_EQ(verdict.code, arc::kReadError) << verdict.reason;
        EXPECT_FALSE(structureSound(cut));
        // Recognition needs no more than the start of the file: the signature is its first 4
        // bytes, and the shortest cut keeps 10.
        EXPECT_TRUE(recognised(cut)) << "a cut cabinet still claims to be one";
    }
}

TEST(CabFormat, BytesBehindTheCabinetAreNoDamage) {
    Bytes bytes = fixture("mszip.cab");
    // The size in the header, not the length of the file, tells where the cabinet ends: more bytes
    // than stated pass, fewer are a read error.
    bytes.insert(bytes.end(), 100, 0xAA);
    EXPECT_EQ(testVerdict(bytes).code, 0);
}

// A self-extractor: a program whose header tells its size, the cabinet behind it.
TEST(CabFormat, SelfExtractors) {
    const Bytes stub = sizedDosStub(3000);
    Bytes sound = stub;
    const Bytes cab = fixture("mszip.cab");
    // The cabinet is appended unchanged: its offsets count from its own start, so the checks must
    // add the program's size to them.
    sound.insert(sound.end(), cab.begin(), cab.end());
    EXPECT_TRUE(recognised(sound));
    EXPECT_TRUE(structureSound(sound));
    EXPECT_EQ(testVerdict(sound).code, 0);

    Bytes damaged = sound;
    // Header offsets now count from the end of the program: behind one of 3000 bytes the file
    // count is at 3028.
    put16(damaged, stub.size() + kFileCount, 0);
    EXPECT_TRUE(recognised(damaged)) << "a damaged cabinet behind its program is still one";
    EXPECT_EQ(testVerdict(damaged).code, arc::kBrokenHeader);

    EXPECT_FALSE(recognised(stub));
    EXPECT_EQ(testVerdict(stub).code, arc::kNotArchive);
}

} // namespace
