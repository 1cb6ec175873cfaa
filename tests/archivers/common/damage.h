#pragma once
// The damage loop every archiver library's tests run: fixtures with about 1% of their bytes
// changed at random (seeded, so a failure can be replayed), fed to every check of a format
// over the memory source. The library must never crash, hang or throw, and always give a code.

#include "archivers/common/format.h"
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace arc::test {

// The bytes of a file; an empty vector when it cannot be read.
std::vector<uint8_t> readFileBytes(const std::string& path);

// A copy of `original` with round(fraction * size) bytes, at least one, set to random values.
std::vector<uint8_t> damaged(const std::vector<uint8_t>& original, std::mt19937& rng,
                             double fraction = 0.01);

// True for a code a library may return: 0 to 32767, or a library error 0x8005 to 0x802B.
bool isResultCode(int16_t code);

// The report as a person reads it (report_record.h), each line followed by "\n": the form the
// tests state reports in.
std::string readable(const std::string& report);

// The test command's code and report on `src` with a budget of `threads` threads; with
// `everyMember`, the report of every member's fate.
struct Tested {
    int16_t code;
    std::string report;
};
Tested testOnThreads(const FormatDescriptor& format, ByteSource& src, unsigned threads,
                     bool everyMember = false);

// The same over bytes in memory, with the report as a person reads it, a line each.
struct TestedLines {
    int16_t code;
    std::vector<std::string> lines;
};
TestedLines testLines(const FormatDescriptor& format, const std::vector<uint8_t>& bytes,
                      unsigned threads, bool everyMember);

// Expects the test command to give the same code and the same report on 1, 2 and 8 threads.
void expectSameOnAnyThreads(const FormatDescriptor& format, ByteSource& src);

// The same for every file under `folder`, read from the file; returns how many there were.
unsigned expectFilesSameOnAnyThreads(const FormatDescriptor& format, const std::string& folder);

// For each fixture, `rounds` damaged copies go through recognise, checkStructure and test. A
// failing round is reported with the fixture, the seed and the round number. Every fixture must
// be readable and non-empty. A test that fails must record its reason, and its members tested on
// several threads give what they give on one.
void runDamageLoop(const FormatDescriptor& format, const std::vector<std::string>& fixtures,
                   unsigned rounds, uint32_t seed = 1);

} // namespace arc::test
