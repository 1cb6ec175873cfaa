#pragma once
// The check of one archive: picks the library by extension (or probes a self-extractor with each
// enabled library in turn), makes the calls the depth asks for, writes the header, progress and
// result lines, and at depth 2 may move a failed archive to the output folder.

#include "app/settings.h"
#include "check/archiver.h"
#include "check/check_host.h"
#include "check/file_identity.h"
#include "check/safe_move.h"
#include <QString>
#include <cstdint>
#include <optional>

// Everything a check reads or talks to. The settings and libraries are only read during a run.
struct CheckContext {
    const Settings& settings;
    const Archivers& archivers;
    CheckHost& host;
};

// Returns the verdict: 0 passed (or relocated), 1 failed. depth: 0, 1 or 2. It is Arc_Test and
// then Arc_Verdict, a run of one archive (the output folder opened for it); a run in worker
// processes makes the first call in a worker and the second in the run, in list order.
int16_t Arc_Check(const QString& path, int16_t depth, const CheckContext& context);

// The libraries' part of the check: the header, probe, check and final lines (and the busy box);
// returns the result code. Given `report`, the test command's report goes there (of every
// member's fate with `everyMember`: the test goes on past a damaged member).
int16_t Arc_Test(const QString& path, int16_t depth, const Settings& settings,
                 const Archivers& archivers, ArchiveHost& host, QByteArray* report = nullptr,
                 bool everyMember = false);

// What the verdict of Arc_Verdict does not tell: a relocated archive counts as passed.
struct VerdictDetail {
    bool failed = false; // the result line's verdict was 1
    QString movedTo;     // where the archive went in the output folder; empty: it stayed
};

// The end of the check: the relocation decision, the result line, the lines of `shownReport` (a
// library's report, for tessarine-check --verbose) under it, indented, and the move into `out`
// (the run's output folder), only of the file the check read (`checked`, identityAround() of
// Arc_Test). Returns the verdict and, when asked, its detail. Where the library's `report` tells
// of a failure inside an archive inside the archive, the result line names the path to it:
// "　outer.zip -> disk1/game.lzh -> MAIN.EXE　" and the code's text.
int16_t Arc_Verdict(const QString& path, int16_t depth, int16_t code, const Settings& settings,
                    const MoveFolder& out, LogSink& log, const std::optional<FileIdentity>& checked,
                    VerdictDetail* detail = nullptr, const QByteArray& shownReport = {},
                    const QByteArray& report = {});

// The format whose check line this log line is: the library that checked the archive.
std::optional<Format> formatOfCheckLine(QStringView line);
