// The legacy methods through UNZIP.DLL's real test command: the corpus archives test sound, and a
// damaged member gives its exact code.
#include "archivers/common/result_codes.h"
#include "tests/archivers/common/dll_test.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class LegacyThroughDll : public arc::test::DllTest<ZIP> {
  protected:
    static uint16_t test(const QString& path) { return run("-t " + path.toStdString()); }
};

QString legacyCorpus() {
    return corpusDir() + QStringLiteral("/zip-legacy");
}
QString ownFixture(const char* name) {
    return sourceDir() + QStringLiteral("/tests/archivers/unzip/legacy/fixtures/") + name;
}

TEST_F(LegacyThroughDll, EveryCorpusArchiveTestsAsItsManifestSays) {
    QFile manifest(legacyCorpus() + QStringLiteral("/MANIFEST.tsv"));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text))
        GTEST_SKIP() << "no " << manifest.fileName().toStdString();
    manifest.readLine(); // header
    int rows = 0;
    while (!manifest.atEnd()) {
        const QStringList fields = QString::fromUtf8(manifest.readLine()).trimmed().split('\t');
        if (fields.size() < 2) continue;
        SCOPED_TRACE(fields[0].toStdString());
        ASSERT_EQ(fields[1], QStringLiteral("pass"));
        EXPECT_EQ(test(legacyCorpus() + "/" + fields[0]), 0);
        ++rows;
    }
    EXPECT_EQ(rows, 6);
}

TEST_F(LegacyThroughDll, DeflateSixtyFourTestsSound) {
    EXPECT_EQ(test(ownFixture("deflate64.zip")), 0);
}

// A copy of a one-member archive with one byte of the member's data changed.
struct Damage {
    const char* what;
    QString archive;
    unsigned dataByte;
    uint8_t (*change)(uint8_t);
    uint16_t expected;
};

TEST_F(LegacyThroughDll, DamagedMembersGiveTheirCode) {
    if (!QFile::exists(legacyCorpus())) GTEST_SKIP() << "no " << legacyCorpus().toStdString();
    const Damage rows[] = {
        // The first code stays a byte, another one: the CRC-32 tells.
        {"shrink first byte", legacyCorpus() + "/example-s.zip", 0,
         [](uint8_t b) { return static_cast<uint8_t>(b ^ 1); }, arc::kMemberCrc},
        // A follower set of 63 bytes, an implode tree of one run, block type 3: broken data.
        {"reduce follower count", legacyCorpus() + "/example-r.zip", 0,
         [](uint8_t b) { return static_cast<uint8_t>(b | 0x3F); }, arc::kBrokenData},
        {"implode tree size", legacyCorpus() + "/example-i.zip", 0,
         [](uint8_t) { return uint8_t{0}; }, arc::kBrokenData},
        {"deflate64 block type", ownFixture("deflate64.zip"), 0,
         [](uint8_t b) { return static_cast<uint8_t>(b | 0x06); }, arc::kBrokenData},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Damage& row : rows) {
        SCOPED_TRACE(row.what);
        QFile in(row.archive);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        ASSERT_GT(bytes.size(), 30);
        const auto u16 = [&](int at) {
            return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
        };
        const int data = 30 + u16(26) + u16(28) + static_cast<int>(row.dataByte);
        bytes[data] = static_cast<char>(row.change(static_cast<uint8_t>(bytes[data])));
        QFile out(dir.filePath(QStringLiteral("damaged.zip")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        EXPECT_EQ(test(out.fileName()), row.expected);
    }
}

} // namespace
