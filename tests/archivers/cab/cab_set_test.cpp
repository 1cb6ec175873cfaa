// Cabinet sets: libmspack's five-part set, whose one folder runs through all five cabinets,
// tested from any of its parts in a folder of its own, whole and with a part missing, renamed
// or damaged.
#include "archivers/common/result_codes.h"
#include "tests/archivers/cab/cab_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace cabtest;

std::string part(int n) {
    return "cabd_multi_basic_pt" + std::to_string(n) + ".cab";
}

// The five parts in a folder of their own, less `missing` (0: none).
void layOut(const ScratchDir& dir, int missing = 0) {
    for (int n = 1; n <= 5; ++n)
        if (n != missing) dir.write(part(n), fixture("libmspack/" + part(n)));
}

TEST(CabSet, EveryPartOfAWholeSetPasses) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    ScratchDir dir;
    layOut(dir);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(part(n));
        const Verdict verdict = testFile(dir.path(part(n)));
        EXPECT_EQ(verdict.code, 0) << verdict.reason;
        EXPECT_TRUE(structureSoundFile(dir.path(part(n))));
    }
    EXPECT_EQ(testFile(dir.path(part(1))).report, "ok test1.txt\nok test2.txt\nok test3.txt\n");
}

// The one folder needs every part, so whichever part is tested, the missing one is named.
TEST(CabSet, AMissingPartIsNamed) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    struct Row {
        int missing;
        int tested;
        const char* reason;
    };
    const Row rows[] = {
        {2, 1, "goes on in the next cabinet \"cabd_multi_basic_pt2.cab\" of its set"},
        {5, 3, "goes on in the next cabinet \"cabd_multi_basic_pt5.cab\""},
        {1, 4, "goes on in the previous cabinet \"cabd_multi_basic_pt1.cab\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        ScratchDir dir;
        layOut(dir, row.missing);
        const Verdict verdict = testFile(dir.path(part(row.tested)));
        EXPECT_EQ(verdict.code, arc::kReadError);
        EXPECT_NE(verdict.reason.find(row.reason), std::string::npos) << verdict.reason;
        EXPECT_NE(verdict.reason.find("which is not beside it"), std::string::npos);
        EXPECT_FALSE(structureSoundFile(dir.path(part(row.tested))));
    }
}

// Names from DOS are upper case; copied to Linux they often are not.
TEST(CabSet, PartsAreFoundInAnyCase) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    ScratchDir dir;
    layOut(dir, 2);
    dir.write("CABD_MULTI_BASIC_PT2.CAB", fixture("libmspack/" + part(2)));
    EXPECT_EQ(testFile(dir.path(part(1))).code, 0);
}

TEST(CabSet, APartOfAnotherSetOrPlaceIsRefused) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    const auto edited = [](int index, uint16_t setId) {
        ScratchDir* dir = new ScratchDir;
        layOut(*dir);
        Bytes bytes = fixture("libmspack/" + part(2));
        put16(bytes, 32, setId);
        put16(bytes, 34, static_cast<uint16_t>(index));
        dir->write(part(2), bytes);
        return std::unique_ptr<ScratchDir>(dir);
    };
    {
        const auto dir = edited(1, 999);
        const Verdict verdict = testFile(dir->path(part(1)));
        EXPECT_EQ(verdict.code, arc::kBrokenHeader);
        EXPECT_NE(verdict.reason.find("is number 2 of set 999, not number 2 of set 12345"),
                  std::string::npos)
            << verdict.reason;
    }
    {
        const auto dir = edited(3, 12345);
        EXPECT_EQ(testFile(dir->path(part(1))).code, arc::kBrokenHeader);
    }
}

// A damaged block in the fourth part fails the first, whose folder runs through it: the set has
// no checksums, so the block is given one its bytes do not have.
TEST(CabSet, DamageInAnotherPartFailsTheFolder) {
    SKIP_WITHOUT_LIBMSPACK_CORPUS();
    ScratchDir dir;
    layOut(dir);
    Bytes bytes = fixture("libmspack/" + part(4));
    const DataBlock block = dataBlocks(bytes).front();
    put32(bytes, block.at, 0x12345678);
    dir.write(part(4), bytes);
    const Verdict verdict = testFile(dir.path(part(1)));
    EXPECT_EQ(verdict.code, arc::kMemberCrc);
    EXPECT_NE(verdict.reason.find("in \"cabd_multi_basic_pt4.cab\""), std::string::npos)
        << verdict.reason;
    EXPECT_TRUE(structureSoundFile(dir.path(part(1)))) << "no block is decoded in mode 2";
}

} // namespace
