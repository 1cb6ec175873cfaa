// Members tested on several threads: every fixture and every real archive of the corpus gives
// the code and report it gives on one, and a damaged member stops the members behind it.
#include "archivers/common/crc32.h"
#include "archivers/common/memory_account.h"
#include "archivers/unzip/zip_format.h"
#include "tests/archivers/common/damage.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(ZipParallel, EveryFixtureGivesItsSerialAnswerOnAnyThreads) {
    const std::string fixtures = (sourceDir() + "/tests/archivers/unzip").toStdString();
    EXPECT_GT(arc::test::expectFilesSameOnAnyThreads(unzip::kZipFormat, fixtures + "/fixtures"),
              40u);
    EXPECT_GT(
        arc::test::expectFilesSameOnAnyThreads(unzip::kZipFormat, fixtures + "/legacy/fixtures"),
        1u);
}

TEST(ZipParallel, EveryRealArchiveGivesItsSerialAnswerOnAnyThreads) {
    const std::string corpus = (corpusDir() + "/zip-legacy").toStdString();
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << corpus << " is absent";
    EXPECT_GT(arc::test::expectFilesSameOnAnyThreads(unzip::kZipFormat, corpus), 5u);
}

void putLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A ZIP of stored members of zeros, held as its headers only: member 0 is small and its CRC-32
// is wrong, those behind it are large. With `gated`, member 0 is read only once every other
// thread has begun a member, and those wait until they are abandoned: the failure is known while
// they are busy, and what they read after it is the work a failure costs.
class GatedZip final : public arc::ByteSource {
  public:
    struct Shared {
        std::vector<uint64_t> starts; // each member's local header
        std::vector<uint8_t> tail;    // the directory and the end record
        std::vector<std::vector<uint8_t>> headers;
        uint64_t size = 0;
        bool gated = false;
        unsigned others = 0; // members behind member 0 to wait for
        std::atomic<unsigned> waiting{0};
        std::atomic<uint64_t> readBehind{0}; // bytes of members behind member 0 read
        std::unique_ptr<std::atomic<bool>[]> begun;
    };

    GatedZip(unsigned members, uint64_t firstSize, uint64_t otherSize)
        : shared_(std::make_shared<Shared>()) {
        Shared& s = *shared_;
        std::vector<uint8_t> directory;
        uint64_t at = 0;
        for (unsigned i = 0; i < members; ++i) {
            const uint64_t size = i == 0 ? firstSize : otherSize;
            const uint32_t crc = i == 0 ? 1 : 0; // member 0 fails; the others never finish
            std::vector<uint8_t> local;
            putLe(local, 0x04034b50, 4);
            putLe(local, 20, 2);
            putLe(local, 0, 2); // flags
            putLe(local, 0, 2); // stored
            putLe(local, 0, 4); // time and date
            putLe(local, crc, 4);
            putLe(local, size, 4);
            putLe(local, size, 4);
            putLe(local, 1, 2); // name length
            putLe(local, 0, 2);
            local.push_back('a');
            putLe(directory, 0x02014b50, 4);
            putLe(directory, 20, 2);
            directory.insert(directory.end(), local.begin() + 4, local.begin() + 30);
            putLe(directory, 0, 2); // comment
            putLe(directory, 0, 4); // disk, internal attributes
            putLe(directory, 0, 4); // external attributes
            putLe(directory, at, 4);
            directory.push_back('a');
            s.starts.push_back(at);
            at += local.size() + size;
            s.headers.push_back(std::move(local));
        }
        s.tail = directory;
        putLe(s.tail, 0x06054b50, 4);
        putLe(s.tail, 0, 4);
        putLe(s.tail, members, 2);
        putLe(s.tail, members, 2);
        putLe(s.tail, directory.size(), 4);
        putLe(s.tail, at, 4);
        putLe(s.tail, 0, 2);
        s.starts.push_back(at);
        s.size = at + s.tail.size();
        s.begun = std::make_unique<std::atomic<bool>[]>(members);
    }
    explicit GatedZip(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    Shared& shared() { return *shared_; }
    uint64_t size() const override { return shared_->size; }
    std::unique_ptr<arc::ByteSource> clone() const override {
        return std::make_unique<GatedZip>(shared_);
    }
    int64_t readSome(uint64_t offset, void* dst, size_t len) override {
        Shared& s = *shared_;
        if (offset >= s.size) return 0;
        len = static_cast<size_t>(std::min<uint64_t>(len, s.size - offset));
        const uint64_t directoryAt = s.starts.back();
        if (offset >= directoryAt) {
            std::memcpy(dst, s.tail.data() + (offset - directoryAt), len);
            return static_cast<int64_t>(len);
        }
        // Within one member: its header, then zeros.
        const size_t member =
            size_t(std::upper_bound(s.starts.begin(), s.starts.end(), offset) - s.starts.begin()) -
            1;
        len = static_cast<size_t>(std::min<uint64_t>(len, s.starts[member + 1] - offset));
        // A member is begun by a read of its local header; the end record's search reads the last
        // member's data before any.
        if (offset == s.starts[member] && member > 0 && !s.begun[member].exchange(true) && s.gated)
            waitUntilAbandoned();
        if (offset == s.starts[0] && s.gated) waitForTheOthers();
        std::memset(dst, 0, len);
        const std::vector<uint8_t>& header = s.headers[member];
        const uint64_t into = offset - s.starts[member];
        if (into < header.size())
            std::memcpy(dst, header.data() + into,
                        static_cast<size_t>(std::min<uint64_t>(len, header.size() - into)));
        if (member > 0 && s.begun[member]) s.readBehind += len;
        return static_cast<int64_t>(len);
    }

  private:
    void waitForTheOthers() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shared_->waiting < shared_->others && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    }
    void waitUntilAbandoned() {
        ++shared_->waiting;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!arc::memberAbandoned() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    }

    std::shared_ptr<Shared> shared_;
};

// A ZIP in memory of `members` LZMA members of `size` zeros each, coded with a dictionary of
// `dictionary` bytes (which the decoder takes whole, the members being as large).
std::vector<uint8_t> lzmaZip(unsigned members, uint32_t dictionary, uint32_t size) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 0);
    options.dict_size = dictionary;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t props[5];
    EXPECT_EQ(lzma_properties_encode(filters, props), LZMA_OK);
    const std::vector<uint8_t> zeros(size, 0);
    std::vector<uint8_t> packed(size / 2 + 4096);
    size_t packedSize = 0;
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
    stream.next_in = zeros.data();
    stream.avail_in = zeros.size();
    stream.next_out = packed.data();
    stream.avail_out = packed.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    packedSize = packed.size() - stream.avail_out;
    lzma_end(&stream);
    // The member's data: the LZMA SDK's version, the size of the properties, the properties,
    // the stream (with its end marker: flag bit 1).
    std::vector<uint8_t> data{9, 20, 5, 0};
    data.insert(data.end(), props, props + 5);
    data.insert(data.end(), packed.begin(), packed.begin() + packedSize);
    const uint32_t crc = arc::crc32Update(0, zeros.data(), zeros.size());

    std::vector<uint8_t> zip, directory;
    for (unsigned i = 0; i < members; ++i) {
        std::vector<uint8_t> fields; // from the version needed to the name's length
        putLe(fields, 63, 2);
        putLe(fields, 2, 2);  // an end marker
        putLe(fields, 14, 2); // LZMA
        putLe(fields, 0, 4);  // time and date
        putLe(fields, crc, 4);
        putLe(fields, data.size(), 4);
        putLe(fields, size, 4);
        putLe(fields, 1, 2); // name length
        putLe(fields, 0, 2);
        putLe(directory, 0x02014b50, 4);
        putLe(directory, 63, 2);
        directory.insert(directory.end(), fields.begin(), fields.end());
        putLe(directory, 0, 2); // comment
        putLe(directory, 0, 4); // disk, internal attributes
        putLe(directory, 0, 4); // external attributes
        putLe(directory, zip.size(), 4);
        directory.push_back(static_cast<uint8_t>('a' + i));
        putLe(zip, 0x04034b50, 4);
        zip.insert(zip.end(), fields.begin(), fields.end());
        zip.push_back(static_cast<uint8_t>('a' + i));
        zip.insert(zip.end(), data.begin(), data.end());
    }
    const size_t directoryAt = zip.size();
    zip.insert(zip.end(), directory.begin(), directory.end());
    putLe(zip, 0x06054b50, 4);
    putLe(zip, 0, 4);
    putLe(zip, members, 2);
    putLe(zip, members, 2);
    putLe(zip, directory.size(), 4);
    putLe(zip, directoryAt, 4);
    putLe(zip, 0, 2);
    return zip;
}

// Members whose dictionaries fill the worker's memory between them: on any number of threads
// they pass, as on one, those that do not fit beside the others waiting for them; together they
// never hold more than the limit (a member larger than all of it, alone).
TEST(ZipParallel, MembersWhoseDictionariesFillTheLimitPassOnAnyThreads) {
    constexpr uint32_t kMiB = 1 << 20;
    const struct {
        const char* name;
        uint64_t limit;
        uint32_t dictionary;
        uint64_t peakAtMost;
    } rows[] = {
        {"two at a time", 7 * kMiB, 3 * kMiB, 7 * kMiB},
        {"one at a time", 4 * kMiB, 3 * kMiB, 4 * kMiB},
        {"each larger than the limit: alone", 2 * kMiB, 3 * kMiB, 3 * kMiB + kMiB / 2},
    };
    arc::MemoryAccount& account = arc::memoryAccount();
    const uint64_t before = account.limit();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> zip = lzmaZip(6, row.dictionary, row.dictionary);
        account.setLimit(row.limit);
        for (unsigned threads : {1u, 2u, 8u, 64u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            account.resetPeak();
            auto src = arc::memorySource(zip.data(), zip.size());
            EXPECT_EQ(arc::test::testOnThreads(unzip::kZipFormat, *src, threads).code, 0);
            EXPECT_LE(account.peak(), row.peakAtMost);
            EXPECT_GE(account.peak(), row.dictionary) << "the members' memory is accounted";
        }
    }
    account.setLimit(before);
}

TEST(ZipParallel, ADamagedMemberStopsTheMembersBehindItAtTheirNextRead) {
    constexpr unsigned kThreads = 8, kMembers = 64;
    constexpr uint64_t kLarge = uint64_t(64) << 20;
    GatedZip serialZip(kMembers, 1 << 20, kLarge);
    const arc::test::Tested serial = arc::test::testOnThreads(unzip::kZipFormat, serialZip, 1);
    EXPECT_EQ(static_cast<uint16_t>(serial.code), 0x800C);
    EXPECT_EQ(serialZip.shared().readBehind, 0u);

    GatedZip zip(kMembers, 1 << 20, kLarge);
    zip.shared().gated = true;
    zip.shared().others = kThreads - 1;
    const arc::test::Tested parallel = arc::test::testOnThreads(unzip::kZipFormat, zip, kThreads);
    EXPECT_EQ(parallel.code, serial.code);
    EXPECT_EQ(parallel.report, serial.report);
    unsigned begun = 0;
    for (unsigned i = 1; i < kMembers; ++i)
        begun += zip.shared().begun[i] ? 1 : 0;
    // The threads that were busy read one buffer each, and no member was begun after the failure.
    EXPECT_EQ(begun, kThreads - 1);
    EXPECT_LE(zip.shared().readBehind, uint64_t(kThreads) * (512 << 10));
}

} // namespace
