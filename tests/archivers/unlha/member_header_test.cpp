// The quick looks at a header position, and the header CRC.
#include "archivers/unlha/crc16.h"
#include "archivers/unlha/member_header.h"
#include "tests/archivers/unlha/lzh_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(Crc16, IsLhasArcCrc) {
    const char* check = "123456789";
    EXPECT_EQ(unlha::crc16(0, reinterpret_cast<const uint8_t*>(check), 9), 0xBB3D);
    EXPECT_EQ(unlha::crc16(0, nullptr, 0), 0);
    // Feeding in parts gives the same CRC as feeding at once.
    uint16_t crc = unlha::crc16(0, reinterpret_cast<const uint8_t*>(check), 4);
    EXPECT_EQ(unlha::crc16(crc, reinterpret_cast<const uint8_t*>(check) + 4, 5), 0xBB3D);
}

// The CRC bit by bit, as LHA defines it.
uint16_t crc16BitByBit(uint16_t crc, const uint8_t* data, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// Short inputs go byte and word-wise, long ones fold sixteen bytes at a time: every length around
// the steps, from every start value and alignment, gives the CRC of the definition.
TEST(Crc16, EveryLengthAndStartGiveTheCrcOfTheDefinition) {
    std::mt19937 rng(16);
    std::vector<uint8_t> bytes(70001);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(rng());
    for (size_t len :
         {0, 1, 7, 8, 63, 64, 127, 128, 129, 143, 144, 191, 192, 255, 1000, 4097, 70000}) {
        for (uint16_t start : {0x0000, 0xBEEF, 0xFFFF}) {
            EXPECT_EQ(unlha::crc16(start, bytes.data() + 1, len),
                      crc16BitByBit(start, bytes.data() + 1, len))
                << len << " from " << start;
        }
    }
}

std::string lead(const char* method, uint8_t level) {
    std::string bytes(unlha::kHeaderLead, 'x');
    std::memcpy(bytes.data() + 2, method, 5);
    bytes[20] = static_cast<char>(level);
    return bytes;
}

TEST(MemberHeader, TheQuickLookWantsAMethodAndALevel) {
    struct Row {
        std::string bytes;
        bool looks;  // for the self-extractor scan
        bool claims; // at the start of a file
    };
    const Row rows[] = {
        {lead("-lh5-", 0), true, true},   {lead("-pm2-", 3), true, true},
        {lead("-lh5-", 4), false, true},  {lead("xlh5-", 1), false, true},
        {lead("-lh5x", 2), false, true},  {lead("xlh5x", 0), false, false},
        {lead("-l 5-", 0), false, true},  {lead("-lh\x7f-", 0), false, true},
        {lead("xlh5-", 9), false, false}, {"xx-lh5-", false, true},
        {"xx-lh5", false, false},
    };
    for (const Row& row : rows) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(row.bytes.data());
        if (row.bytes.size() >= unlha::kHeaderLead) {
            EXPECT_EQ(unlha::looksLikeHeader(bytes), row.looks) << row.bytes;
        }
        EXPECT_EQ(unlha::claimsHeader(bytes, row.bytes.size()), row.claims) << row.bytes;
    }
}

// A search shares what its candidates' walks of level-1 extended headers found: every candidate
// still gets the verdict a walk of its own gives. Chains that run to the end of the file (cut
// there), that end soundly part of the way, and packed sizes too small for them.
TEST(MemberHeader, RememberedChainsGiveEveryCandidateItsOwnVerdict) {
    const lzhtest::Bytes chained = lzhtest::fixture("chain_scan.lzh");
    ASSERT_GT(chained.size(), 4096u);
    constexpr size_t kNode = 28, kNextAt = 26, kPackedAt = 1 + 7;
    std::vector<lzhtest::Bytes> files{chained};
    lzhtest::Bytes ends = chained; // the chains end at the 60th node; its own header fails
    ends[60 * kNode + kNextAt] = ends[60 * kNode + kNextAt + 1] = 0;
    files.push_back(ends);
    lzhtest::Bytes small = ends; // every 7th header's packed size is too small for its chain
    for (size_t node = 0; node < 60; node += 7) {
        const uint32_t packed = static_cast<uint32_t>((60 - node) * kNode / 2);
        std::memcpy(&small[node * kNode + kPackedAt], &packed, 4);
        uint8_t sum = 0;
        for (size_t i = 2; i < 27; ++i)
            sum = static_cast<uint8_t>(sum + small[node * kNode + 1 + i]);
        small[node * kNode + 2] = sum;
    }
    files.push_back(small);
    lzhtest::Bytes longer; // 3000 nodes (84 000 bytes), the chains ending at the last one
    for (size_t node = 0; node < 3000; ++node)
        longer.insert(longer.end(), chained.begin(), chained.begin() + kNode);
    longer[2999 * kNode + kNextAt] = longer[2999 * kNode + kNextAt + 1] = 0;
    files.push_back(longer);
    for (const lzhtest::Bytes& file : files) {
        auto src = arc::memorySource(file.data(), file.size());
        arc::ChainEnds chains;
        int sound = 0;
        arc::ReasonKeeper keeper;
        for (uint64_t at = 0; at + unlha::kHeaderLead <= file.size(); ++at) {
            unlha::MemberHeader alone, remembered;
            const bool ownWalk = unlha::readHeader(*src, at, alone) == arc::Outcome::Ok;
            EXPECT_EQ(unlha::readHeader(*src, at, remembered, &chains) == arc::Outcome::Ok, ownWalk)
                << at;
            if (ownWalk) {
                EXPECT_EQ(remembered.dataOffset, alone.dataOffset) << at;
                EXPECT_EQ(remembered.packedSize, alone.packedSize) << at;
                ++sound;
            }
        }
        // Of the longer file, the headers whose chains hold at most 64 KiB.
        const int expected[] = {0, 60, 51, int(65536 / kNode)};
        EXPECT_EQ(sound, expected[&file - files.data()]);
    }
    auto src = arc::memorySource(longer.data(), longer.size());
    arc::ReportScope report;
    unlha::MemberHeader header;
    EXPECT_EQ(unlha::readHeader(*src, 1, header), arc::Outcome::BrokenHeader);
    EXPECT_EQ(report.reason(arc::Outcome::BrokenHeader),
              "header at 1: its extended headers run past 65536 bytes");
}

} // namespace
