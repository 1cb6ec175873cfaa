// bench-inprocess: a run as tessarine-check made it before the worker processes: Arc_Check on
// each archive of a folder in turn, in this process, the log lines to standard output. run.sh
// measures the worker pool against it.
// Usage: bench-inprocess SETTINGS_FILE FOLDER
#include "app/settings.h"
#include "app/settings_store.h"
#include "check/arc_check.h"
#include "check/file_pattern.h"
#include "util/name_pattern.h"
#include <QCoreApplication>
#include <cstdio>

namespace {

class ConsoleHost : public CheckHost {
  public:
    void AddExec(const QString& line) override {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    void showBusy(const QString&) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: bench-inprocess SETTINGS_FILE FOLDER\n", stderr);
        return 2;
    }
    Settings settings;
    Setting_Load(settings, SettingsStore(args[1]));
    Archivers archivers;
    Dll_Check(settings, archivers, SysDir_Get());
    ConsoleHost host;
    const CheckContext context{settings, archivers, host};
    for (const QString& path : patternFiles(args[2], filePattern(settings)))
        Arc_Check(path, 1, context);
    host.AddExec(QStringLiteral("全て終了しました"));
    return 0;
}
