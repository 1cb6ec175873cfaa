// UNARJ.DLL as the program loads it: the built shared object, its five calls, real files.
#include "archivers/common/result_codes.h"
#include "tests/archivers/common/dll_test.h"
#include "tests/archivers/unarj/arj_bytes.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace arjtest;

class UnarjDll : public arc::test::DllTest<ARJ> {
  protected:
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    uint16_t test(const std::string& path) {
        char output[1] = {'#'};
        const int16_t result = dll->command(("t -+ -y1 -hm1 " + path).c_str(), output, 0);
        EXPECT_EQ(output[0], '#'); // nothing is written to a buffer of size 0
        return code(result);
    }

    QTemporaryDir dir;
};

TEST_F(UnarjDll, IsVersionOneHundredAndIdle) {
    EXPECT_EQ(dll->getVersion(), 100);
    dll->setBackGroundMode(-1);
    EXPECT_EQ(dll->getRunning(), 0);
}

TEST_F(UnarjDll, EachFileGetsItsAnswerFromAllThreeCalls) {
    Bytes flipped = fixture("method0.arj");
    flipped[blocks(flipped).at(1).dataOffset + 7] ^= 0x01;
    std::filesystem::create_directory(dir.filePath("a folder.arj").toStdString());
    struct Row {
        const char* name;
        std::string path;
        int16_t mode0;
        bool mode2;
        uint16_t expected;
    };
    const Row rows[] = {
        {"method 4", fixturePath("method4.arj"), 1, true, 0},
        {"garbled member", fixturePath("garbled.arj"), 1, true, 1},
        {"ELF self-extractor", fixturePath("sfx-elf.exe"), 1, true, 0},
        {"DOS stub + archive",
         write("stub.exe",
               [] {
                   Bytes b = dosStub(30 * 1024);
                   const Bytes a = fixture("method2.arj");
                   b.insert(b.end(), a.begin(), a.end());
                   return b;
               }()),
         1, true, 0},
        {"path with blanks", write("a b  c.arj", fixture("method3.arj")), 1, true, 0},
        {"flipped data byte", write("flipped.arj", flipped), 1, true, arc::kMemberCrc},
        {"a ZIP named .arj", fixturePath("zip-named.arj"), 0, false, arc::kNotArchive},
        {"empty file", write("empty.arj", {}), 0, false, arc::kNotArchive},
        {"folder", dir.filePath("a folder.arj").toStdString(), 0, false, arc::kCannotOpen},
        {"missing file", dir.filePath("missing.arj").toStdString(), 0, false, arc::kCannotOpen},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dll->checkArchive(row.path.c_str(), 0), row.mode0);
        EXPECT_EQ(dll->checkArchive(row.path.c_str(), 2) != 0, row.mode2);
        EXPECT_EQ(test(row.path), row.expected);
    }
}

TEST_F(UnarjDll, RefusesOtherCommands) {
    const std::string archive = fixturePath("method1.arj");
    for (const std::string& line :
         {"x " + archive, "e -y " + archive, std::string("t"), std::string("")}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(code(dll->command(line.c_str(), nullptr, 0)), arc::kBadCommand);
    }
}

} // namespace
