// UNLHA.DLL itself, loaded as the program loads it, over the real archives of
// ../shared/corpus/lzh-real: each must get the answer its MANIFEST.tsv gives.
#include "archivers/common/result_codes.h"
#include "tests/archivers/common/dll_test.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class UnlhaDll : public arc::test::DllTest<LZH> {
  protected:
    // The test command with the LZH options the program stores by default.
    static int16_t test(const std::string& path) {
        return dll->command(("t -+ -y1 -gm1 " + path).c_str(), nullptr, 0);
    }
};

bool isLibraryError(int16_t code) {
    const auto bits = static_cast<uint16_t>(code);
    return bits >= arc::kFirstLibraryError && bits <= arc::kLastLibraryError;
}

TEST_F(UnlhaDll, IsVersionOneHundredAndTestsAFixture) {
    EXPECT_EQ(dll->getVersion(), 100);
    const std::string fixture =
        (sourceDir() + "/tests/archivers/unlha/fixtures/lh5_l2.lzh").toStdString();
    EXPECT_EQ(test(fixture), 0);
    EXPECT_EQ(checkArchive(fixture, 2), 1);
    EXPECT_EQ(checkArchive(fixture, 0), 1);
}

TEST_F(UnlhaDll, AnswersEveryRealArchiveAsItsManifestSays) {
    const std::string dir = (corpusDir() + "/lzh-real").toStdString();
    std::ifstream manifest(dir + "/MANIFEST.tsv");
    if (!manifest) GTEST_SKIP() << "no real LZH archives here: " << dir << " is absent";

    std::string line;
    std::getline(manifest, line); // column names
    int checked = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string file, expect;
        std::getline(fields, file, '\t');
        std::getline(fields, expect, '\t');
        const std::string path = dir + "/" + file;
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        const int16_t code = test(path);
        if (expect == "pass") {
            EXPECT_EQ(code, 0) << file;
            EXPECT_NE(checkArchive(path, 2), 0) << file;
        } else if (expect == "fail") {
            EXPECT_TRUE(isLibraryError(code)) << file << " gave " << code;
        } else {
            ASSERT_EQ(expect, "unknown") << file;
            // Skipped or failed are honest; sound is not, nor a code no library gives.
            EXPECT_TRUE(code > 0 || isLibraryError(code)) << file << " gave " << code;
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

} // namespace
