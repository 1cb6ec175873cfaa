// bench-reports: what the reports cost a check run, as tessarine-check makes it.
//   bench-reports SETTINGS_FILE FOLDER REPORTS JOBS
//     one run over the archives of the folder, the workers asking the libraries for their
//     reports unless REPORTS is 0; nothing is printed.
//   bench-reports SETTINGS_FILE FOLDER --parts
//     the parts alone, in this process, each the best of several rounds: ZIP's test command on
//     every archive with and without a report, and writing the run's results as JSON and TSV
//     lines. A loaded machine moves whole runs by more than these parts cost.
#include "app/settings.h"
#include "app/settings_store.h"
#include "check/check_run.h"
#include "check/file_pattern.h"
#include "check/report_writer.h"
#include "util/name_pattern.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Keeps the results, as the window does for its detail.
class QuietHost : public CheckHost {
  public:
    void AddExec(const QString&) override {}
    void showBusy(const QString&) override {}
    void archiveReported(int, const ArchiveResult& result) override { results.push_back(result); }
    std::vector<ArchiveResult> results;
};

// The best of `rounds` timings of `work`, in seconds.
double best(int rounds, const std::function<void()>& work) {
    double fastest = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        fastest = std::min(fastest, double(clock.nsecsElapsed()) / 1e9);
    }
    return fastest;
}

void printParts(const Settings& settings, const Archivers& archivers, const QStringList& files,
                const std::vector<ArchiveResult>& results) {
    const Archiver& zip = archivers[ZIP];
    const QString option = settings[ZIP].option + u' ';
    const auto commands = [&](bool reports) {
        return [&, reports] {
            QByteArray report;
            for (const QString& file : files)
                zip.command(option + file, reports ? &report : nullptr);
        };
    };
    double none = 1e9, with = 1e9;
    for (int round = 0; round < 5; ++round) { // in turn, so both meet the same load
        none = std::min(none, best(1, commands(false)));
        with = std::min(with, best(1, commands(true)));
    }
    std::printf("ZIP test command on %lld archives: %.4f s without a report, %.4f s with one "
                "(%+.1f%%)\n",
                static_cast<long long>(files.size()), none, with, 100 * (with / none - 1));
    for (const ReportFormat format : {ReportFormat::Json, ReportFormat::Tsv}) {
        qsizetype bytes = 0;
        const double writing = best(20, [&] {
            QByteArray text = reportHeader(format);
            for (const ArchiveResult& r : results)
                text += reportLine(r, format);
            bytes = text.size();
        });
        std::printf("%s lines of the run's %zu results: %.4f s (%lld bytes)\n",
                    format == ReportFormat::Json ? "JSON" : "TSV", results.size(), writing,
                    static_cast<long long>(bytes));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool parts = args.size() == 4 && args[3] == u"--parts";
    if (args.size() != 5 && !parts) {
        std::fputs("usage: bench-reports SETTINGS_FILE FOLDER (REPORTS JOBS | --parts)\n", stderr);
        return 2;
    }
    Settings settings;
    Setting_Load(settings, SettingsStore(args[1]));
    Archivers archivers;
    Dll_Check(settings, archivers, SysDir_Get());
    const QStringList files = patternFiles(args[2], filePattern(settings));
    PoolOptions pool = poolOptions(settings);
    if (!parts) {
        pool.reports = args[3].toInt() != 0;
        pool.jobs = args[4].toInt();
    }
    QuietHost host;
    CheckRun(settings, host, pool).run(files, 1);
    if (parts) printParts(settings, archivers, files, host.results);
    return host.results.empty() ? 1 : 0;
}
