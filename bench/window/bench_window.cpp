// bench-window: a check run in the main window, offscreen, over the archives of one folder, so
// run.sh can compare it with tessarine-check on the same files. Prints the run's own time (from
// the click on 通常検査 to the unlocked window) and the number of log lines, then the time lstExec
// takes to append and show 30 003 lines.
// Usage: bench-window SETTINGS_FILE FOLDER
#include "app/app_setup.h"
#include "app/settings.h"
#include "app/settings_store.h"
#include "check/file_pattern.h"
#include "ui/main/frm_main.h"
#include "ui/main/log_list.h"
#include "ui/main/source_browser.h"
#include "ui/widgets/prompter.h"
#include "util/name_pattern.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: bench-window SETTINGS_FILE FOLDER\n", stderr);
        return 2;
    }
    setUpApplication(app); // as the program does
    SettingsStore store(args[1]);
    Settings settings;
    frmMain window(settings, store, qtPrompter(), SysDir_Get());
    window.load({});
    // As if given on the command line: the add buttons stop at 1000 entries.
    window.pnlLeft->Command_Add(patternFiles(args[2], filePattern(settings)));
    window.Check_Enable();
    const int archives = window.pnlLeft->ltbKaitouIn->count();

    QElapsedTimer clock;
    QObject::connect(&window, &frmMain::runEnded, &app, &QCoreApplication::quit);
    clock.start();
    window.btnUnall[1]->click();
    QApplication::exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("window run: %d archives, %d log lines in %.3f s\n", archives,
                window.logModel().count(), seconds);

    // lstExec at its capacity: 30 002 lines and one more (the first line goes), then shown.
    window.Clear_Cbx();
    clock.restart();
    for (int i = 0; i <= LogModel::kCapacity; ++i)
        window.AddExec(QStringLiteral("　ＬＺＨ検査中です %1").arg(i));
    window.lstExec->flush();
    QApplication::processEvents();
    std::printf("log list: %d lines appended and shown in %.3f s\n", LogModel::kCapacity + 1,
                clock.nsecsElapsed() / 1e9);
    return 0;
}
