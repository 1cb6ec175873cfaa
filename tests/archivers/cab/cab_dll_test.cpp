// CAB.DLL called as the program calls it: the built shared object, its exports by name.
#include "archivers/common/result_codes.h"
#include "tests/archivers/cab/cab_bytes.h"
#include "tests/archivers/common/dll_test.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using CabDll = arc::test::DllTest<CAB>;

// Two cabinets come from the fixtures and two files are made here, and all four go through the
// same three calls: recognition, structure check and test command.
TEST_F(CabDll, EveryFixtureGetsItsAnswerFromTheCalls) {
    struct Row {
        const char* fixture;
        int16_t recognised;
        uint16_t command;
    };
    cabtest::ScratchDir dir;
    cabtest::Bytes noFiles = cabtest::fixture("mszip.cab");
    // Offset 28 holds the count of files. With 0 there the signature is intact, so the file is
    // still recognised, but the test command must answer kBrokenHeader.
    cabtest::put16(noFiles, 28, 0);
    dir.write("no-files.cab", noFiles);
    dir.write("text.cab", {'n', 'o', ' ', 'c', 'a', 'b'});
    const Row rows[] = {
        {"stored.cab", 1, 0},
        {"mszip.cab", 1, 0},
        {"no-files.cab", 1, arc::kBrokenHeader},
        {"text.cab", 0, arc::kNotArchive},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const std::string made = dir.path(row.fixture);
        // A file made in the scratch folder wins over a fixture of the same name.
        const std::string path =
            std::filesystem::exists(made) ? made : cabtest::fixturePath(row.fixture);
        EXPECT_EQ(checkArchive(path, 0), row.recognised);
        // The structure check must agree with the test command: nonzero exactly where the command
        // gives 0.
        EXPECT_EQ(checkArchive(path, 2) != 0, row.command == 0);
        EXPECT_EQ(run("-t " + path), row.command);
    }
    EXPECT_EQ(dll->getVersion(), 100);
    EXPECT_EQ(dll->getRunning(), 0);
}

TEST_F(CabDll, TheReportGoesToTheCallersBuffer) {
    char output[256];
    const std::string line = "-t " + cabtest::fixturePath("stored.cab");
    // ASSERT stops here on failure, because output is not initialised and must not be compared
    // then. The expected report takes 116 characters and its final zero, well within 256.
    ASSERT_EQ(dll->command(line.c_str(), output, sizeof output), 0);
    EXPECT_STREQ(output, "ok name=text.txt method=None size=41101\n"
                         "ok name=data.bin method=None size=4096\n"
                         "ok name=empty.txt method=None size=0\n");
}

} // namespace
