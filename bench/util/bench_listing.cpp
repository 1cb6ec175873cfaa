// Prints how long a folder listing under a file pattern takes, by the names' bytes (what the file
// list and tessarine-check use) and, as the peer, by Qt's QDir with the same matching, on one
// folder of many files of which a quarter have Shift-JIS names; and the name codec's rate beside
// Qt's UTF-8 decoder and encoder.
#include "util/file_name.h"
#include "util/name_pattern.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kFiles = 20000;
constexpr int kRounds = 5;
const QString kPattern = QStringLiteral("*.LZH;*.ZIP");

// The best of kRounds runs, in seconds; `count` gets what the last run found.
double best(const std::function<qsizetype()>& run, qsizetype& count) {
    double fastest = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        count = run();
        fastest = std::min(
            fastest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

// Names converted a second, in millions: every name a hundred times, best of kRounds.
template <typename Names, typename Convert>
double millionsPerSecond(const Names& names, Convert convert) {
    qsizetype total = 0;
    const double seconds = best(
        [&] {
            qsizetype n = 0;
            for (int r = 0; r < 100; ++r)
                for (const auto& name : names)
                    n += convert(name).size();
            return n;
        },
        total);
    return 100.0 * double(names.size()) / seconds / 1e6;
}

// A half of plain names, a quarter Shift-JIS ("ソフト" and a number), a quarter not matching.
QByteArray nameOf(int i) {
    const QByteArray number = QByteArray::number(i);
    switch (i % 4) {
    case 0:
    case 1:
        return "archive" + number + ".lzh";
    case 2:
        return "\x83\x5C\x83\x74\x83\x67" + number + ".ZIP";
    default:
        return "notes" + number + ".txt";
    }
}

qsizetype qdirListing(const QString& folder) {
    std::vector<QRegularExpression> expressions;
    for (const QString& part : kPattern.split(u';'))
        expressions.emplace_back(QRegularExpression::wildcardToRegularExpression(part),
                                 QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (std::any_of(expressions.begin(), expressions.end(),
                        [&](const QRegularExpression& re) { return re.match(name).hasMatch(); }))
            files << dir.filePath(name);
    return files.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    std::vector<QByteArray> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back(nameOf(i));
        const int fd = ::open((base + names.back()).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) ::close(fd);
    }

    qsizetype ours = 0, peer = 0;
    const double oursSeconds =
        best([&] { return patternFiles(dir.path(), kPattern).size(); }, ours);
    const double peerSeconds = best([&] { return qdirListing(dir.path()); }, peer);
    std::printf("listing %d files under %s, best of %d:\n", kFiles, qPrintable(kPattern), kRounds);
    std::printf("  by the names' bytes: %6.1f ms, %lld files listed\n", oursSeconds * 1e3,
                static_cast<long long>(ours));
    std::printf("  QDir (peer):         %6.1f ms, %lld files listed (Shift-JIS names decoded "
                "as U+FFFD: they cannot be opened again)\n",
                peerSeconds * 1e3, static_cast<long long>(peer));

    std::vector<QString> decoded;
    for (const QByteArray& name : names)
        decoded.push_back(decodeFileName(name));
    const double decode =
        millionsPerSecond(names, [](const QByteArray& b) { return decodeFileName(b); });
    const double qtDecode =
        millionsPerSecond(names, [](const QByteArray& b) { return QString::fromUtf8(b); });
    const double encode =
        millionsPerSecond(decoded, [](const QString& n) { return encodeFileName(n); });
    const double qtEncode = millionsPerSecond(decoded, [](const QString& n) { return n.toUtf8(); });
    std::printf("names of 10 to 20 bytes, millions a second: decodeFileName %.1f (Qt fromUtf8 "
                "%.1f, lossy), encodeFileName %.1f (Qt toUtf8 %.1f, lossy)\n",
                decode, qtDecode, encode, qtEncode);
    // QTemporaryDir cannot remove what it cannot name.
    for (const QByteArray& name : names)
        ::unlink((base + name).constData());
    return 0;
}
