/*
 * Runs a format's checks over whole and damaged archives and holds the results on several threads
 * against those on one. The damage loop reads a fixture, changes a copy in memory, passes it
 * through recognition, structure check and test, and then compares thread counts on the same copy.
 * Each comparison goes through testOnThreads, which pairs the code with the report text.
 * Mismatches are recorded as test failures under a trace that names the file or round.
 */
#include "tests/archivers/common/damage.h"

#include "archivers/common/report.h"
#include "archivers/common/report_record.h"
#include "archivers/common/result_codes.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace arc::test {

std::vector<uint8_t> readFileBytes(const std::string& path) {
    // A stream that did not open makes the two iterators equal at once, which gives the empty
    // vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> damaged(const std::vector<uint8_t>& original, std::mt19937& rng,
                             double fraction) {
    std::vector<uint8_t> copy = original;
    // Must come before the distribution below, whose upper bound, size - 1, would wrap for an
    // empty vector.
    if (copy.empty()) return copy;
    // Adding 0.5 before the cut rounds to the nearest: at 0.01, 160 bytes give 2 changes, while 3
    // bytes give 0, raised to 1. This is an upper limit on the bytes that differ, as a position
    // can be drawn twice or get its old value.
    size_t changes = std::max<size_t>(1, static_cast<size_t>(fraction * copy.size() + 0.5));
    std::uniform_int_distribution<size_t> where(0, copy.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    // The right side of an assignment is evaluated first, so the value is drawn before the
    // position. Drawing them the other way round would change what each seed gives.
    for (size_t i = 0; i < changes; ++i)
        copy[where(rng)] = static_cast<uint8_t>(value(rng));
    return copy;
}

bool isResultCode(int16_t code) {
    // Library errors are negative as int16_t (0x8014 is -32748), so their range is compared on the
    // unsigned bits.
    const auto bits = static_cast<uint16_t>(code);
    return code >= 0 || (bits >= arc::kFirstLibraryError && bits <= arc::kLastLibraryError);
}

std::string readable(const std::string& report) {
    std::string text;
    for (const std::string& line : readableLines(
             report, [](const std::string& value) { return displayName(value, CodePage::Utf8); }))
        text += line + "\n";
    return text;
}

Tested testOnThreads(const FormatDescriptor& format, ByteSource& src, unsigned threads,
                     bool everyMember) {
    // The scope is not passed to testArchive: it has to be open before the test starts and still
    // open when the text is read.
    ReportScope report(everyMember);
    const TestResult result =
        testArchive(format, src, Command{{}, "threads"}, ThreadBudget(threads));
    return {resultCode(result), report.text(result.outcome)};
}

TestedLines testLines(const FormatDescriptor& format, const std::vector<uint8_t>& bytes,
                      unsigned threads, bool everyMember) {
    auto src = memorySource(bytes.data(), bytes.size());
    const Tested tested = testOnThreads(format, *src, threads, everyMember);
    TestedLines read{tested.code, {}};
    const std::string text = readable(tested.report);
    // Cuts at each newline. As readable() ends every line with one, "a\nb\n" gives two lines and
    // no empty third.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        read.lines.push_back(text.substr(start, end - start));
    return read;
}

void expectSameOnAnyThreads(const FormatDescriptor& format, ByteSource& src) {
    // The run on one thread is the reference. The raw reports are compared, not their readable
    // form, so the escaping has to agree as well.
    const Tested serial = testOnThreads(format, src, 1);
    for (unsigned threads : {2u, 8u}) {
        const Tested parallel = testOnThreads(format, src, threads);
        EXPECT_EQ(parallel.code, serial.code) << threads << " threads";
        EXPECT_EQ(parallel.report, serial.report) << threads << " threads";
    }
}

unsigned expectFilesSameOnAnyThreads(const FormatDescriptor& format, const std::string& folder) {
    unsigned files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        Outcome why;
        auto src = openFile(entry.path().c_str(), why);
        EXPECT_TRUE(src);
        // EXPECT_TRUE goes on after a failure, and the fatal assertions cannot be used in a
        // function that returns a value. A file that did not open is left out of the count.
        if (!src) continue;
        expectSameOnAnyThreads(format, *src);
        ++files;
    }
    return files;
}

void runDamageLoop(const FormatDescriptor& format, const std::vector<std::string>& fixtures,
                   unsigned rounds, uint32_t seed) {
    // One damaged archive is small; a call that takes this long is taken for a hang.
    constexpr auto kCallLimit = std::chrono::seconds(10);
    const Command command{{}, "damaged"};
    for (const std::string& fixture : fixtures) {
        const std::vector<uint8_t> original = readFileBytes(fixture);
        ASSERT_FALSE(original.empty()) << fixture;
        // Seeded anew for each fixture, so its damage does not depend on the fixtures before it.
        // Within a fixture the generator runs on: replaying round 5 needs the draws of rounds 0 to
        // 4.
        std::mt19937 rng(seed);
        for (unsigned round = 0; round < rounds; ++round) {
            SCOPED_TRACE(fixture + " seed " + std::to_string(seed) + " round " +
                         std::to_string(round));
            const std::vector<uint8_t> bytes = damaged(original, rng);
            auto src = memorySource(bytes.data(), bytes.size());
            const auto start = std::chrono::steady_clock::now();
            try {
                // The answer is not checked, since damage may or may not spare what a format is
                // recognised by. The call only has to return without throwing.
                recogniseArchive(format, *src);
                (void)resultCode(checkArchiveStructure(format, *src));
                {
                    // The block ends this report before the comparison below opens scopes of its
                    // own.
                    ReportScope report;
                    const TestResult result = testArchive(format, *src, command);
                    EXPECT_TRUE(isResultCode(resultCode(result)));
                    // Every failure says why.
                    if (result.outcome != Outcome::Ok) {
                        EXPECT_NE(report.reason(result.outcome), "") << resultCode(result.outcome);
                    }
                }
                expectSameOnAnyThreads(format, *src);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "exception: " << e.what();
            }
            // The time covers the whole round: both checks and four tests, one here and three on
            // 1, 2 and 8 threads.
            EXPECT_LT(std::chrono::steady_clock::now() - start, kCallLimit);
        }
    }
}

} // namespace arc::test
