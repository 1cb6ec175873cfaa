// bench-reports: one check run over the archives of a folder, as tessarine-check makes it, with
// the workers asking the libraries for their reports or not; nothing is printed. run.sh measures
// what the reports cost a run.
// Usage: bench-reports SETTINGS_FILE FOLDER REPORT_BYTES JOBS
#include "app/settings.h"
#include "app/settings_store.h"
#include "check/check_run.h"
#include "check/file_pattern.h"
#include "util/name_pattern.h"
#include <QCoreApplication>
#include <cstdio>

namespace {

// Keeps the results, as the window does for its detail.
class QuietHost : public CheckHost {
  public:
    void AddExec(const QString&) override {}
    void showBusy(const QString&) override {}
    void archiveReported(int, const ArchiveResult& result) override { results.push_back(result); }
    std::vector<ArchiveResult> results;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fputs("usage: bench-reports SETTINGS_FILE FOLDER REPORT_BYTES JOBS\n", stderr);
        return 2;
    }
    Settings settings;
    Setting_Load(settings, SettingsStore(args[1]));
    Archivers archivers;
    Dll_Check(settings, archivers, SysDir_Get());
    PoolOptions pool = poolOptions(settings);
    pool.reportSize = int16_t(args[3].toInt());
    pool.jobs = args[4].toInt();
    QuietHost host;
    CheckRun(settings, host, pool).run(patternFiles(args[2], filePattern(settings)), 1);
    return host.results.empty() ? 1 : 0;
}
