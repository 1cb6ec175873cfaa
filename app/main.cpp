// Tessarine: the program's only entry loads the main window; "/U" erases the settings instead.
#include "app/app_setup.h"
#include "app/command_line.h"
#include "app/settings.h"
#include "app/settings_store.h"
#include "check/archiver.h"
#include "ui/main/frm_main.h"
#include "ui/widgets/prompter.h"
#include "util/file_name.h"
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setUpApplication(app);
    // The arguments' own bytes, after Qt has taken its options out of argv: arguments() would
    // lose a file name that is not UTF-8.
    const QStringList args = decodeArguments(argc, argv);
    SettingsStore store(SettingsStore::defaultPath());
    if (isEraseOption(args)) {
        eraseSettings(store, qtPrompter());
        return 0;
    }
    Settings settings;
    frmMain window(settings, store, qtPrompter(), SysDir_Get());
    window.load(commandFiles(args));
    return QApplication::exec();
}
