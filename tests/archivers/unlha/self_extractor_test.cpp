// Archives behind self-extractor stubs of our own: MS-DOS programs of 30 KB and 300 KB and an
// X68000 ".X" program, each holding the traps a real stub may hold.
#include "archivers/common/result_codes.h"
#include "tests/archivers/unlha/lzh_support.h"

#include "archivers/common/sfx_scan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace lzhtest;

void put(Bytes& bytes, size_t at, const Bytes& what) {
    std::copy(what.begin(), what.end(), bytes.begin() + static_cast<long>(at));
}

// A program image of `size` bytes with a header of its kind, code-like filler, a message that
// names "-lh5-" as a stub's text does, and a copy of a real member header whose checksum fails,
// so only a full check of each candidate tells it from the archive.
// With `sized`, an MS-DOS header tells the program's size, so the archive's start is known.
Bytes stub(size_t size, const char* magic, bool sized = false) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(0x90 ^ (i * 7));
    put(bytes, 0, Bytes(magic, magic + 2));
    if (sized) {
        const size_t pages = (size + 511) / 512, last = size % 512;
        put(bytes, 2,
            Bytes{uint8_t(last), uint8_t(last >> 8), uint8_t(pages), uint8_t(pages >> 8)});
        put(bytes, 0x18, Bytes{0x1C, 0}); // no new header
    }
    const char text[] = "Self-extracting -lh5- archive\r\n$";
    put(bytes, size / 4, Bytes(text, text + sizeof text));
    // A method with a level byte of 0 after it passes the quick look but is no header.
    put(bytes, size / 3, Bytes{'-', 'l', 'h', '5', '-', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes decoy = fixture("lh5_l0.lzh");
    decoy.resize(64);
    decoy[1] ^= 0x01;
    put(bytes, size / 2, decoy);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SelfExtractor, ArchivesBehindStubsAreFoundAndTested) {
    struct Row {
        const char* what;
        size_t stubSize;
        const char* magic;
        const char* archive;
        bool sized = false;
    };
    const Row rows[] = {
        {"MS-DOS, 30 KB", 30 * 1024, "MZ", "lh5_l1.lzh"},
        {"MS-DOS, 300 KB", 300 * 1024, "MZ", "lh7_l2.lzh"},
        {"MS-DOS, level 0 folders", 30 * 1024, "MZ", "tree_l1.lzh"},
        {"X68000 .X", 40 * 1024, "HU", "lh5_l0.lzh"},
        {"MS-DOS, 30 KB, its size in its header", 30 * 1024, "MZ", "lh5_l1.lzh", true},
        {"MS-DOS, 300 KB, its size in its header", 300 * 1024, "MZ", "lh7_l2.lzh", true},
    };
    for (const Row& row : rows) {
        const Bytes archive = fixture(row.archive);
        const Bytes file = concat(stub(row.stubSize, row.magic, row.sized), archive);
        EXPECT_TRUE(recognised(file)) << row.what;
        EXPECT_TRUE(structureSound(file)) << row.what;
        EXPECT_EQ(testCode(file), 0) << row.what;

        // Damage behind the stub is found, not searched past.
        Bytes broken = file;
        broken[broken.size() - 16] ^= 0x55;
        EXPECT_EQ(testCode(broken), code(arc::kMemberCrc)) << row.what;
    }
}

TEST(SelfExtractor, ADosHeaderThatLooksLikeAMethodIsStillSearchedPast) {
    // A relocation count of 45 puts a dash where a method ends, and an entry point of 0 a level
    // byte of 0; the file is still a program, not a broken archive.
    Bytes file = concat(stub(30 * 1024, "MZ"), fixture("lh5_l1.lzh"));
    file[6] = '-';
    file[20] = 0;
    EXPECT_TRUE(recognised(file));
    EXPECT_TRUE(structureSound(file));
    EXPECT_EQ(testCode(file), 0);
}

TEST(SelfExtractor, AStubAloneOrAnArchiveTooFarInIsNoArchive) {
    const Bytes alone = stub(30 * 1024, "MZ");
    EXPECT_FALSE(recognised(alone));
    EXPECT_FALSE(structureSound(alone));
    EXPECT_EQ(testCode(alone), code(arc::kNotArchive));

    // The search is bounded; an archive that starts past the bound is not looked for.
    const Bytes far = concat(stub(arc::kSfxScanLimit + 16, "MZ"), fixture("lh5_l1.lzh"));
    EXPECT_FALSE(recognised(far));
    EXPECT_EQ(testCode(far), code(arc::kNotArchive));
}

TEST(SelfExtractor, AFileThatStartsLikeAHeaderIsNotSearched) {
    // With its first header's checksum wrong, a plain archive is broken: the second member
    // behind it must not be taken for the start of a self-extractor's archive.
    Bytes file = concat(fixture("lh5_l0.lzh"), fixture("lh7_l0.lzh"));
    file.erase(file.begin() + static_cast<long>(fixture("lh5_l0.lzh").size()) - 1); // end mark
    ASSERT_EQ(testCode(file), 0);
    struct Row {
        const char* what;
        size_t at;
        uint8_t value;
        uint16_t code;
    };
    const Row rows[] = {
        {"header size of 0", 0, 0x00, arc::kBrokenHeader},
        {"checksum", 1, 0x00, arc::kHeaderChecksum},
        {"first dash", 2, 'x', arc::kHeaderChecksum},
        {"second dash", 6, 'x', arc::kHeaderChecksum},
        {"level", 20, 7, arc::kBrokenHeader},
    };
    for (const Row& row : rows) {
        Bytes damaged = file;
        damaged[row.at] = row.value;
        EXPECT_EQ(testCode(damaged), code(row.code)) << row.what;
        EXPECT_FALSE(structureSound(damaged)) << row.what;
    }
}

// A stub whose header tells where the program ends, then the archive (make-fixtures.py): the
// first header there is judged where it is, so its damage is found, never searched past to the
// next member; a copy of a damaged header inside the stub stays the stub's text.
TEST(SelfExtractor, TheFirstHeaderBehindTheProgramIsTheArchivesDamagedOrNot) {
    struct Row {
        const char* name;
        uint16_t code;
        const char* reason;
    };
    const Row rows[] = {
        {"sfx_sound_l0.exe", 0, ""},
        {"sfx_first_checksum_l0.exe", arc::kHeaderChecksum, "header at 2048: checksum is"},
        {"sfx_first_crc_l2.exe", arc::kHeaderChecksum, "header at 2048: header CRC is"},
        {"sfx_first_method_nuls_l1.exe", arc::kBrokenHeader, "is no method id"},
        // Wiped with zeros: the members behind it are no archive of their own.
        {"sfx_first_header_zeroed_l0.exe", arc::kBrokenHeader,
         "header at 2048: an end mark before any member, but data follows at 2082"},
        // Cut short: the stub is followed by the start of a header, so it is an LZH archive.
        {"sfx_cut_in_first_header.exe", arc::kBrokenHeader,
         "header at 2048: the file ends inside the header"},
        {"sfx_cut_in_first_data.exe", arc::kReadError, "the file ends inside the member's data"},
    };
    for (const Row& row : rows) {
        const Bytes file = fixture(row.name);
        ASSERT_FALSE(file.empty()) << row.name;
        const Verdict verdict = testVerdict(file);
        EXPECT_EQ(verdict.code, code(row.code)) << row.name;
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos)
            << row.name << ": " << verdict.reason;
        EXPECT_TRUE(recognised(file)) << row.name;
        EXPECT_EQ(structureSound(file), row.code == 0) << row.name;
    }

    // The same with the 30 KB and 300 KB stubs of the tests above.
    for (size_t size : {30 * 1024, 300 * 1024}) {
        Bytes file = concat(stub(size, "MZ", true), fixture("unknown_method_l0.lzh"));
        ASSERT_EQ(testCode(file), 1);
        file[size + 1] ^= 0x01; // the first header's checksum
        EXPECT_EQ(testCode(file), code(arc::kHeaderChecksum)) << size;
        file.resize(size + 10);
        EXPECT_EQ(testCode(file), code(arc::kBrokenHeader)) << size;
        EXPECT_TRUE(recognised(file)) << size;
    }
}

// Behind a program, data of another kind is no damaged LZH archive, though a byte of it reads as
// a method's dash and another as a level (a zip64 local header's "version 4.5" is 0x2D), or its
// checksum happens to match: LZH is the first library a self-extractor is offered to.
TEST(SelfExtractor, OtherDataBehindAProgramClaimsNothing) {
    Bytes zip64Local{'P', 'K', 3, 4, 45, 0, 0, 0, 8, 0};
    zip64Local.resize(200, 0);
    Bytes oneDash(200, 0x20);
    oneDash[2] = '-';
    oneDash[20] = 1;
    // A level 0 "header" whose checksum matches but whose method has no dash.
    Bytes summed(200, 0);
    summed[0] = 40;
    summed[20] = 0;
    summed[21] = 4;
    for (size_t i = 2; i < 42; ++i)
        summed[1] = static_cast<uint8_t>(summed[1] + summed[i]);
    for (const Bytes& data : {zip64Local, oneDash, summed}) {
        const Bytes file = concat(stub(30 * 1024, "MZ", true), data);
        EXPECT_FALSE(recognised(file));
        EXPECT_EQ(testCode(file), code(arc::kNotArchive));
    }
}

// Zeros between the program and the archive pad the program: the archive starts behind them.
// Zeros followed by anything but the archive's header are its first header, wiped.
TEST(SelfExtractor, ZerosBehindTheProgramPadItOrWipeTheFirstHeader) {
    const Bytes program = stub(4096, "MZ", true);
    const Bytes archive = fixture("lh5_l0.lzh");
    EXPECT_EQ(testCode(concat(concat(program, Bytes(512, 0)), archive)), 0);
    Bytes wiped = concat(program, archive);
    std::fill(wiped.begin() + 4096, wiped.begin() + 4096 + 24, 0);
    EXPECT_EQ(testCode(concat(wiped, fixture("lh7_l0.lzh"))), code(arc::kBrokenHeader));
}

// PMarc's CP/M self-extractor begins with a 24-byte stub of method "-pms-" and level 0x56: it is
// the program, the archive behind it is judged (make-fixtures.py; lhasa tests it sound).
TEST(SelfExtractor, APmarcStubIsTheProgramOfItsArchive) {
    const Bytes file = fixture("pmarc_sfx.com");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(recognised(file));
    EXPECT_TRUE(structureSound(file));
    EXPECT_EQ(testCode(file), 0);
    Bytes broken = file;
    broken[1024 + 40] ^= 0x55; // inside the -pm0- member's data
    EXPECT_EQ(testCode(broken), code(arc::kMemberCrc));
    Bytes noArchive = file;
    noArchive.resize(1024);
    EXPECT_EQ(testCode(noArchive), code(arc::kNotArchive));
}

} // namespace
