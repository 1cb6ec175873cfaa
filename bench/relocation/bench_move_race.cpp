// Moves an archive while another thread keeps putting new files at its path, as the trials that
// found files lost did: each trial checks where every file ended. Within one file system and, given
// two folders on different ones, across them.
//   bench-move-race SOURCE_BASE OUTPUT_BASE TRIALS MIB MICROSECONDS
// (archives of MIB MiB; the other program begins within MICROSECONDS of the move)
// prints "TRIALS RACED MOVED LOST DUPLICATED UNCHECKED": raced, the trials in which a file was put
// at the path before the move returned; moved, those in which the archive was moved (in the
// others a placed file had taken its place first); lost, a file found nowhere;
// duplicated, one found twice; unchecked, a file other than the archive moved to the output
// folder.
#include "check/file_identity.h"
#include "check/safe_move.h"
#include "util/file_name.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Every file's bytes in the folders, hidden ones too, and how often each bytes occur.
std::map<QByteArray, int> contents(const QStringList& folders) {
    std::map<QByteArray, int> seen;
    for (const QString& folder : folders) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(folder + u'/' + name);
            if (f.open(QIODevice::ReadOnly)) ++seen[f.readAll()];
        }
    }
    return seen;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: bench-move-race SOURCE_BASE OUTPUT_BASE TRIALS MIB MICROSECONDS\n");
        return 2;
    }
    const int trials = std::atoi(argv[3]);
    const int mib = std::atoi(argv[4]), within = std::max(1, std::atoi(argv[5]));
    int raced = 0, movedCount = 0, lost = 0, duplicated = 0, unchecked = 0;
    for (int trial = 0; trial < trials; ++trial) {
        QTemporaryDir src(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/race-src-XXXXXX"));
        QTemporaryDir out(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/race-out-XXXXXX"));
        const QString archive = src.path() + QStringLiteral("/A.LZH");
        const QByteArray archiveBytes = QByteArray(mib << 20, 'a') + QByteArray::number(trial);
        write(archive, archiveBytes);
        std::optional<FileIdentity> checked = identityOf(archive);
        checked->content = contentDigestOf(archive);
        // The other program: new files, each renamed over the path, until the move is done.
        std::atomic<bool> done{false};
        std::vector<QByteArray> placed;
        std::atomic<int> placedCount{0};
        const auto delay = std::chrono::microseconds(std::rand() % within);
        std::thread racer([&] {
            // Somewhere during the move, or before it begins.
            std::this_thread::sleep_for(delay);
            for (int n = 0; !done; ++n) {
                const QByteArray bytes = "placed " + QByteArray::number(n);
                const QString beside = src.path() + QStringLiteral("/placing");
                write(beside, bytes);
                if (::rename(QFile::encodeName(beside).constData(),
                             QFile::encodeName(archive).constData()) == 0) {
                    placed.push_back(bytes);
                    ++placedCount;
                }
            }
        });
        const MoveOutcome moved = moveWithoutReplacing(archive, MoveFolder(out.path()), &*checked);
        const bool racing = placedCount > 0;
        done = true;
        racer.join();
        const std::map<QByteArray, int> seen = contents({src.path(), out.path()});
        const std::map<QByteArray, int> inOut = contents({out.path()});
        // A placed file replaced by the next one is the racer's doing; the last one must stay.
        const QByteArray last = placed.empty() ? QByteArray() : placed.back();
        if (!last.isEmpty() && !seen.count(last)) ++lost;
        // The archive is lost only when it was moved and is not in the output folder.
        if (moved.status == MoveOutcome::Moved && !inOut.count(archiveBytes)) ++lost;
        if (moved.status == MoveOutcome::Moved) ++movedCount;
        if (racing) ++raced;
        for (const auto& [bytes, count] : seen)
            if (count > 1) ++duplicated;
        for (const auto& [bytes, count] : inOut)
            if (bytes != archiveBytes) ++unchecked;
    }
    std::printf("%d %d %d %d %d %d\n", trials, raced, movedCount, lost, duplicated, unchecked);
    return 0;
}
