#pragma once
// Relocation of failed archives in a depth-2 run: the decision (taken before the result line) and
// the move to the output folder Dir_Out (made after it).

#include "app/settings.h"
#include "check/file_identity.h"
#include "check/log_sink.h"
#include "check/safe_move.h"
#include <QString>
#include <cstdint>

// True when the archive with this result code goes to the output folder.
bool Relocate_Decide(int16_t code, int16_t depth, const Settings& settings);
// True when some settings would move the archive: its check keeps a digest of its content.
bool mayBeMoved(int16_t code, int16_t depth);
// The output folder of a run, opened once at its start where the run may move archives (closed
// otherwise): a link re-pointed during the run changes nothing.
MoveFolder outputFolder(const Settings& settings, int16_t depth);
// Moves the archive into the run's output folder (Dir_Out as the run opened it) and writes its
// lines; returns 0 once it is moved, otherwise the verdict given. `checked` is the file the check
// read (nothing when it changed during the check): a path that names another file now, or one
// changed since, is not moved and stays in the list (1). `movedTo` (when given) gets the path it
// went to, or stays empty.
int16_t Relocate(const QString& path, int16_t verdict, const MoveFolder& out, LogSink& log,
                 const std::optional<FileIdentity>& checked, QString* movedTo = nullptr);
