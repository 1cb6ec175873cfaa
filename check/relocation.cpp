/*
 * Settles whether a failed archive goes to the output folder and carries out the move.
 * Relocate_Decide asks mayBeMoved first, then picks the setting for the kind of result code.
 * outputFolder yields an empty MoveFolder outside a depth-2 run with moving switched on. Relocate
 * leaves the work to moveWithoutReplacing and turns its outcome into log lines and a verdict.
 */
#include "check/relocation.h"

#include "util/file_name.h"
#include "util/path.h"

bool Relocate_Decide(int16_t code, int16_t depth, const Settings& settings) {
    if (!settings.Dir_Out_Yuko || !mayBeMoved(code, depth)) return false;
    if (code == -2) return settings.Move[1]; // "無効EXE"
    if (code > 0) return settings.Move[2];   // "個数不足"
    // Code 0 was turned away above, so this is a negative code other than -2, such as -3 or -5.
    return settings.Move[0];                 // "異常"
}

bool mayBeMoved(int16_t code, int16_t depth) {
    return depth == 2 && code != 0;
}

MoveFolder outputFolder(const Settings& settings, int16_t depth) {
    if (!settings.Dir_Out_Yuko || depth != 2 || settings.Dir_Out.isEmpty()) return {};
    return MoveFolder(settings.Dir_Out);
}

int16_t Relocate(const QString& path, int16_t verdict, const MoveFolder& out, LogSink& log,
                 const std::optional<FileIdentity>& checked, QString* movedTo) {
    log.AddExec(QStringLiteral("　異常ファイルを移動します"));
    // Without an identity to compare against, no move is attempted and the archive counts as
    // changed.
    const MoveOutcome moved = checked ? moveWithoutReplacing(path, out, &*checked)
                                      : MoveOutcome{MoveOutcome::Changed, {}};
    if (movedTo && moved.status == MoveOutcome::Moved) *movedTo = moved.destination;
    switch (moved.status) {
    case MoveOutcome::Moved:
        if (Name_Get(moved.destination) != Name_Get(path)) {
            log.AddExec(QStringLiteral("　同名のファイルがあるため ") +
                        displayName(moved.destination) + QStringLiteral(" に移動しました"));
        }
        return 0;
    case MoveOutcome::CopyFailed:
        log.AddExec(QStringLiteral("　移動できませんでした"));
        return verdict;
    case MoveOutcome::DeleteFailed:
        log.AddExec(QStringLiteral("　削除できませんでした"));
        return verdict;
    case MoveOutcome::Changed:
        // The verdict is not this file's: it stays in the list to be checked again.
        log.AddExec(QStringLiteral("　検査後にファイルが変更されたため移動しませんでした"));
        return 1;
    }
    return verdict;
}
