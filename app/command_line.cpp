#include "app/command_line.h"

#include "app/settings_store.h"
#include "ui/widgets/prompter.h"
#include "util/file_system.h"
#include "util/path.h"

bool isEraseOption(const QStringList& args) {
    return args.size() == 1 && args.front().compare(u"/U", Qt::CaseInsensitive) == 0;
}

void eraseSettings(SettingsStore& store, Prompter& prompter) {
    if (prompter.question(nullptr, QStringLiteral("Tessarineで使用したＩＮＩファイルを削除します")))
        store.deleteAll();
}

QStringList commandFiles(const QStringList& args) {
    QStringList files;
    for (const QString& arg : args) {
        if (arg.contains(u'"')) return {};
        if (!arg.isEmpty() && File_Exist(arg)) files << absolutePath(arg);
    }
    return files;
}
