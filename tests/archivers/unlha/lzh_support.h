#pragma once
// What the UNLHA.DLL tests share: the fixtures and the three checks run on bytes in memory.
#include "archivers/common/outcome.h"
#include "archivers/common/report.h"
#include "archivers/unlha/lzh_archive.h"
#include "tests/archivers/common/damage.h"
#include "tests/support/paths.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lzhtest {

using Bytes = std::vector<uint8_t>;

inline std::string fixturePath(const std::string& name) {
    return (sourceDir() + "/tests/archivers/unlha/fixtures/").toStdString() + name;
}

inline Bytes fixture(const std::string& name) {
    return arc::test::readFileBytes(fixturePath(name));
}

// The result code of the test command ("t") on an archive held in memory.
inline int16_t testCode(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return arc::resultCode(arc::testArchive(unlha::kLzhFormat, *src, arc::Command{{}, "memory"}));
}

// The test command's result code and the reason the library reports for it (empty for a pass).
struct Verdict {
    int16_t code;
    std::string reason;
};
inline Verdict testVerdict(const Bytes& bytes) {
    arc::ReportScope report;
    auto src = arc::memorySource(bytes.data(), bytes.size());
    const arc::TestResult result =
        arc::testArchive(unlha::kLzhFormat, *src, arc::Command{{}, "memory"});
    return {arc::resultCode(result), report.reason(result.outcome)};
}

// Mode 2: every header walked and checked.
inline bool structureSound(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return arc::checkArchiveStructure(unlha::kLzhFormat, *src) == arc::Outcome::Ok;
}

// Mode 0: an LZH archive found in the file.
inline bool recognised(const Bytes& bytes) {
    auto src = arc::memorySource(bytes.data(), bytes.size());
    return arc::recogniseArchive(unlha::kLzhFormat, *src);
}

inline int16_t code(uint16_t bits) {
    return static_cast<int16_t>(bits);
}

} // namespace lzhtest
