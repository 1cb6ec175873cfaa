// UNARJ.DLL's three checks over the fixtures and over copies damaged in one known place.
#include "archivers/common/report.h"
#include "archivers/common/result_codes.h"
#include "tests/archivers/unarj/arj_bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace arjtest;

// methodN.arj: a text, a binary, an empty file and a folder; comment.arj: an archive comment;
// chapter.arj: chapter labels and a member in text mode; volume.*: one part of hex.txt each,
// checked on its own; sfx-elf.exe: the ELF self-extractor of arj -je; garbled.arj: a garbled
// member (skipped) and a plain one.
TEST(ArjFormat, SoundArchivesPass) {
    struct Row {
        const char* fixture;
        uint16_t expected;
    };
    const Row rows[] = {
        {"method0.arj", 0}, {"method1.arj", 0}, {"method2.arj", 0}, {"method3.arj", 0},
        {"method4.arj", 0}, {"comment.arj", 0}, {"chapter.arj", 0}, {"volume.arj", 0},
        {"volume.a01", 0},  {"volume.a02", 0},  {"sfx-elf.exe", 0}, {"garbled.arj", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const Bytes bytes = fixture(row.fixture);
        EXPECT_EQ(code(testCode(bytes)), row.expected);
        EXPECT_TRUE(structureSound(bytes));
        EXPECT_TRUE(recognised(bytes));
    }
}

using Edit = void (*)(Bytes&);

struct Damage {
    const char* name;
    const char* fixture;
    Edit edit;
    uint16_t expected;       // test command
    bool structureSound;     // mode 2
    const char* reason = ""; // a part of the reason reported
};

void runRows(const std::vector<Damage>& rows) {
    for (const Damage& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " in " + row.fixture);
        Bytes bytes = fixture(row.fixture);
        row.edit(bytes);
        const Verdict verdict = testVerdict(bytes);
        EXPECT_EQ(verdict.code, row.expected);
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos) << verdict.reason;
        EXPECT_EQ(structureSound(bytes), row.structureSound);
    }
}

// Member 1 is text.txt, compressed by the fixture's method; member 2 is data.bin, stored.
constexpr size_t kText = 1, kData = 2;

Block member(const Bytes& b, size_t index) {
    return blocks(b).at(index);
}

void flipMiddleOfText(Bytes& b) {
    const Block t = member(b, kText);
    b[t.dataOffset + t.compressedSize / 2] ^= 0x10;
}

TEST(ArjFormat, AFlippedDataByteFailsTheMemberCrc) {
    runRows({
        {"flipped data byte", "method0.arj", flipMiddleOfText, arc::kMemberCrc, true},
        {"flipped data byte", "method1.arj", flipMiddleOfText, arc::kMemberCrc, true},
        {"flipped data byte", "method2.arj", flipMiddleOfText, arc::kMemberCrc, true},
        {"flipped data byte", "method3.arj", flipMiddleOfText, arc::kMemberCrc, true},
        {"flipped data byte", "method4.arj", flipMiddleOfText, arc::kMemberCrc, true},
    });
}

// Half of the text member's compressed bytes: our method 4 decoder sees its stream end; the
// LHA decoder stops short, which it reports as a length mismatch. The walk would then find no
// header where the member's data ends, but the member is tested first.
void halveTextData(Bytes& b) {
    const Block t = member(b, kText);
    patchHeader32(b, t, kCompressedSize, t.compressedSize / 2);
}

TEST(ArjFormat, WrongMemberSizesFailWithoutAllocatingByThem) {
    runRows({
        {"compressed size halved", "method4.arj", halveTextData, arc::kBrokenData, false},
        {"compressed size halved", "method1.arj", halveTextData, arc::kMemberCrc, false},
        // Nothing is allocated by the declared size, and the decoders stop where the data ends.
        {"original size 4 GiB", "method4.arj",
         [](Bytes& b) { patchHeader32(b, member(b, kText), kOriginalSize, 0xFFFFFFFF); },
         arc::kBrokenData, true},
        {"original size 4 GiB", "method1.arj",
         [](Bytes& b) { patchHeader32(b, member(b, kText), kOriginalSize, 0xFFFFFFFF); },
         arc::kMemberCrc, true},
        {"stored, original size one more", "method1.arj",
         [](Bytes& b) {
             const Block d = member(b, kData);
             patchHeader32(b, d, kOriginalSize, 4097);
         },
         arc::kMemberCrc, true},
        {"CRC-32 of the original changed", "method4.arj",
         [](Bytes& b) {
             const Block t = member(b, kText);
             patchHeader32(b, t, kCrc, 0x12345678);
         },
         arc::kMemberCrc, true},
    });
}

// A compressed size one byte off, with the header CRC-32 put right: the stream must end where the
// member's data ends, so the member fails before the walk reaches the next header (which the
// wrong size also misplaces).
void oneMore(Bytes& b) {
    const Block t = member(b, kText);
    patchHeader32(b, t, kCompressedSize, t.compressedSize + 1);
}
void oneLess(Bytes& b) {
    const Block t = member(b, kText);
    patchHeader32(b, t, kCompressedSize, t.compressedSize - 1);
}

TEST(ArjFormat, StreamsEndWhereTheirDataEnds) {
    // The reason names the byte left over.
    const std::pair<const char*, arc::Outcome> reasons[] = {
        {"method1.arj", arc::Outcome::MemberCrc}, {"method4.arj", arc::Outcome::BrokenData}};
    for (const auto& [name, outcome] : reasons) {
        SCOPED_TRACE(name);
        Bytes bytes = fixture(name);
        oneMore(bytes);
        arc::ReportScope report;
        (void)testCode(bytes);
        EXPECT_NE(report.reason(outcome).find("ends with 1 of its"), std::string::npos)
            << report.reason(outcome);
    }
    runRows({
        {"compressed size one more", "method0.arj", oneMore, arc::kMemberCrc, false},
        {"compressed size one more", "method1.arj", oneMore, arc::kMemberCrc, false},
        {"compressed size one more", "method2.arj", oneMore, arc::kMemberCrc, false},
        {"compressed size one more", "method3.arj", oneMore, arc::kMemberCrc, false},
        {"compressed size one more", "method4.arj", oneMore, arc::kBrokenData, false},
        {"compressed size one less", "method0.arj", oneLess, arc::kMemberCrc, false},
        {"compressed size one less", "method1.arj", oneLess, arc::kMemberCrc, false},
        {"compressed size one less", "method2.arj", oneLess, arc::kMemberCrc, false},
        {"compressed size one less", "method3.arj", oneLess, arc::kMemberCrc, false},
        {"compressed size one less", "method4.arj", oneLess, arc::kBrokenData, false},
    });
}

TEST(ArjFormat, DamagedHeadersGiveTheirCode) {
    runRows({
        {"flipped byte in a member's name", "method1.arj",
         [](Bytes& b) { b[member(b, kData).offset + 4 + 46] ^= 0x01; }, arc::kHeaderChecksum, false,
         "CRC-32 is"},
        {"flipped byte in the main header", "method1.arj", [](Bytes& b) { b[4 + 8] ^= 0x01; },
         arc::kHeaderChecksum, false, "header at 0: CRC-32 is"},
        {"flipped byte in a header CRC-32", "method4.arj",
         [](Bytes& b) {
             const Block t = member(b, kText);
             b[t.offset + 4 + t.basicSize] ^= 0x80;
         },
         arc::kHeaderChecksum, false, "CRC-32 is"},
        {"basic header size over 2600", "method1.arj",
         [](Bytes& b) {
             const size_t at = member(b, kData).offset;
             b[at + 2] = 0x29; // 2601
             b[at + 3] = 0x0A;
         },
         arc::kBrokenHeader, false, "basic header size 2601 is over 2600"},
        {"no header id where a member starts", "method1.arj",
         [](Bytes& b) { b[member(b, kData).offset] = 0x61; }, arc::kBrokenHeader, false,
         "no header id 60 EA"},
        {"first header size under 30", "method1.arj",
         [](Bytes& b) { patchHeader(b, member(b, kText), kFirstHeaderSize, {29}); },
         arc::kBrokenHeader, false, "first header size 29 does not fit"},
        {"comment without its NUL", "method1.arj",
         [](Bytes& b) {
             const Block t = member(b, kText);
             patchHeader(b, t, t.basicSize - 1, {'x'});
         },
         arc::kBrokenHeader, false, "name and comment do not end inside the header"},
        {"extended header size past the file", "method1.arj",
         [](Bytes& b) {
             const size_t at = member(b, kText).extOffset;
             b[at] = 0xFF;
             b[at + 1] = 0xFF;
         },
         arc::kBrokenHeader, false, "size 65535 runs past the end of the file"},
        {"extended header with a wrong CRC-32", "method1.arj",
         [](Bytes& b) {
             const Bytes ext{4, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
             b.insert(b.begin() + member(b, kText).extOffset, ext.begin(), ext.end());
         },
         arc::kHeaderChecksum, false, "extended header at"},
        {"main header missing", "method1.arj",
         [](Bytes& b) { b.erase(b.begin(), b.begin() + member(b, kText).offset); },
         arc::kBrokenHeader, false, "is no main header"},
    });
}

// An extended header we know nothing of is passed over once its CRC-32 matches.
TEST(ArjFormat, SoundExtendedHeaderIsPassedOver) {
    Bytes bytes = fixture("method1.arj");
    Bytes ext{4, 0, 'd', 'a', 't', 'a'};
    const uint32_t crc = 0xADF3F363; // CRC-32 of "data"
    for (int i = 0; i < 4; ++i)
        ext.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    bytes.insert(bytes.begin() + member(bytes, kText).extOffset, ext.begin(), ext.end());
    EXPECT_EQ(code(testCode(bytes)), 0);
    EXPECT_TRUE(structureSound(bytes));
}

// Where `arj t` itself crashes on a cut archive, the library must give the read error.
TEST(ArjFormat, ArchivesCutAnywhereFailWithTheirCode) {
    runRows({
        {"only the header id left", "method1.arj", [](Bytes& b) { b.resize(2); }, arc::kReadError,
         false},
        {"cut inside the main header", "method1.arj", [](Bytes& b) { b.resize(20); },
         arc::kReadError, false},
        {"cut inside a member header", "method1.arj",
         [](Bytes& b) { b.resize(member(b, kData).offset + 30); }, arc::kReadError, false},
        {"cut inside the extended header size", "method1.arj",
         [](Bytes& b) { b.resize(member(b, kText).extOffset + 1); }, arc::kReadError, false},
        {"cut inside member data", "method4.arj",
         [](Bytes& b) { b.resize(member(b, kText).dataOffset + 100); }, arc::kReadError, false},
        // arj t 3.10 aborts on these three.
        {"cut after 0 bytes of data", "method1.arj",
         [](Bytes& b) { b.resize(member(b, kText).dataOffset); }, arc::kReadError, false},
        {"cut after 1 byte of data", "method1.arj",
         [](Bytes& b) { b.resize(member(b, kText).dataOffset + 1); }, arc::kReadError, false},
        {"cut after 2 bytes of data", "method1.arj",
         [](Bytes& b) { b.resize(member(b, kText).dataOffset + 2); }, arc::kReadError, false},
        {"cut before the end marker", "method1.arj", [](Bytes& b) { b.resize(b.size() - 4); },
         arc::kReadError, false},
        {"compressed size past the file", "method1.arj",
         [](Bytes& b) { patchHeader32(b, member(b, kText), kCompressedSize, 0xFFFFFF00); },
         arc::kReadError, false},
    });
}

// Members we cannot check are skipped and counted; the others are still tested.
TEST(ArjFormat, MembersItCannotDecodeAreSkippedAndCounted) {
    runRows({
        {"unknown method", "method1.arj",
         [](Bytes& b) { patchHeader(b, member(b, kText), kMethod, {7}); }, 1, true},
        {"unknown minimum version", "method1.arj",
         [](Bytes& b) { patchHeader(b, member(b, kText), kMinVersion, {12}); }, 1, true},
        {"unknown file type", "method1.arj",
         [](Bytes& b) { patchHeader(b, member(b, kText), kFileType, {9}); }, 1, true},
        {"two garbled members", "method1.arj",
         [](Bytes& b) {
             patchHeader(b, member(b, kText), kFlags, {0x11});
             patchHeader(b, member(b, kData), kFlags, {0x11});
         },
         2, true},
        {"skipped, then a damaged member", "method1.arj",
         [](Bytes& b) {
             patchHeader(b, member(b, kText), kMethod, {7});
             b[member(b, kData).dataOffset] ^= 0x01;
         },
         arc::kMemberCrc, true},
    });
}

TEST(ArjFormat, OtherFilesAreNoArjArchive) {
    struct Row {
        const char* name;
        Bytes bytes;
    };
    const Row rows[] = {
        {"empty", {}},
        {"a ZIP", fixture("zip-named.arj")},
        {"text", Bytes(3000, 'a')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(code(testCode(row.bytes)), arc::kNotArchive);
        EXPECT_FALSE(structureSound(row.bytes));
        EXPECT_FALSE(recognised(row.bytes));
    }
}

Bytes joined(Bytes stub, const Bytes& archive) {
    stub.insert(stub.end(), archive.begin(), archive.end());
    return stub;
}

// ARJ's own search finds the archive behind a stub, passing over false header ids, within the
// first MiB of the file.
TEST(ArjFormat, ArchivesBehindAStubAreFoundWithinTheFirstMiB) {
    Bytes damagedMain = fixture("method1.arj");
    damagedMain[4 + 8] ^= 0x01;
    // The same with the empty file as first member: past it the walk would find the next header
    // and pass, one member short, if the search's landing were taken for the main header.
    Bytes damagedMainEmptyFirst = damagedMain;
    {
        const std::vector<Block> b = blocks(fixture("method1.arj"));
        damagedMainEmptyFirst.erase(damagedMainEmptyFirst.begin() + b.at(kText).offset,
                                    damagedMainEmptyFirst.begin() + b.at(kData + 1).offset);
    }
    // A stub that ends in a header id whose size covers the archive's own: the search must step
    // one byte past that id, not past the size it declares.
    Bytes straddling = dosStub(30 * 1024);
    for (uint8_t byte : {0x60, 0xEA, 0x00, 0x01})
        straddling.push_back(byte);
    struct Row {
        const char* name;
        Bytes bytes;
        bool recognised;
        bool structureSound;
        uint16_t expected;
    };
    const Row rows[] = {
        {"ELF self-extractor of arj -je", fixture("sfx-elf.exe"), true, true, 0},
        {"30 KB DOS stub + archive", joined(dosStub(30 * 1024), fixture("method4.arj")), true, true,
         0},
        {"300 KB DOS stub + archive", joined(dosStub(300 * 1024), fixture("method1.arj")), true,
         true, 0},
        {"30 KB DOS stub alone", dosStub(30 * 1024), false, false, arc::kNotArchive},
        {"archive past the first MiB", joined(dosStub(1100 * 1024), fixture("method1.arj")), false,
         false, arc::kNotArchive},
        // The search lands on the first member header: that is no main header.
        {"stub + archive with a damaged main header", joined(dosStub(30 * 1024), damagedMain), true,
         false, arc::kBrokenHeader},
        {"the same, first member without data", joined(dosStub(30 * 1024), damagedMainEmptyFirst),
         true, false, arc::kBrokenHeader},
        {"false header id over the archive's start", joined(straddling, fixture("method3.arj")),
         true, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recognised(row.bytes), row.recognised);
        EXPECT_EQ(structureSound(row.bytes), row.structureSound);
        EXPECT_EQ(code(testCode(row.bytes)), row.expected);
    }
}

// Behind a stub whose header tells where the program ends, the first header there is the
// archive's: damaged or cut short, it is reported, never searched past; the stub's own false
// header ids stay harmless.
TEST(ArjFormat, SelfExtractorsWhoseStubTellsItsSize) {
    Bytes damagedMain = fixture("method1.arj");
    damagedMain[4 + 8] ^= 0x01;
    const Bytes sound = fixture("method1.arj");
    struct Row {
        const char* name;
        Bytes bytes;
        uint16_t expected;
        const char* reason;
    };
    const Row rows[] = {
        {"30 KB stub + archive", joined(sizedDosStub(30 * 1024), sound), 0, ""},
        {"300 KB stub + archive", joined(sizedDosStub(300 * 1024), fixture("method4.arj")), 0, ""},
        {"damaged main header", joined(sizedDosStub(30 * 1024), damagedMain), arc::kHeaderChecksum,
         "header at 30720: CRC-32 is"},
        {"cut inside the main header",
         joined(sizedDosStub(30 * 1024), Bytes(sound.begin(), sound.begin() + 20)), arc::kReadError,
         "header at 30720: the file ends inside the basic header"},
        {"cut inside the first member's data",
         joined(sizedDosStub(30 * 1024),
                Bytes(sound.begin(),
                      sound.begin() + static_cast<long>(member(sound, kText).dataOffset) + 5)),
         arc::kReadError, "the file ends inside its data"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Verdict verdict = testVerdict(row.bytes);
        EXPECT_EQ(verdict.code, row.expected);
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos) << verdict.reason;
        EXPECT_TRUE(recognised(row.bytes));
        EXPECT_EQ(structureSound(row.bytes), row.expected == 0);
    }
}

} // namespace
