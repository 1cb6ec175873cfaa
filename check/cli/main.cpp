// tessarine-check: the check run of the window, headless. It reads the same settings store, loads
// the same archiver libraries, and prints the log lines the window would show, one a line, or a
// report of one line per archive for scripts (report_writer.h).

#include "app/settings.h"
#include "app/settings_store.h"
#include "check/check_run.h"
#include "check/cli/options.h"
#include "check/cli/stop_on_signal.h"
#include "check/file_pattern.h"
#include "check/format_switches.h"
#include "check/report_writer.h"
#include "util/file_name.h"
#include "util/file_system.h"
#include "util/name_pattern.h"
#include "util/path.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

// Every line is shown as a person reads it, so the output stays valid UTF-8 whatever the names.
void printLine(std::FILE* out, const QString& line) {
    std::fputs(displayName(line).toUtf8().constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// Where the log and the report go: the log to standard output (unless the report takes it), the
// report to standard output or to the file of --output, each archive's line as it comes.
class ConsoleHost : public CheckHost {
  public:
    // `report`: a TSV or JSON report, else the log is the report; `file`: the --output file, else
    // standard output.
    ConsoleHost(std::optional<ReportFormat> report, QSaveFile* file, const Settings& settings)
        : report_(report), file_(file), settings_(settings) {
        if (report_) write(reportHeader(*report_));
    }

    void AddExec(const QString& line) override {
        if (file_ || !report_) printLine(stdout, line);
        if (file_ && !report_) file_->write(displayName(line).toUtf8() + '\n');
    }
    // Nobody is there to close a message box: the text goes to standard error.
    void showBusy(const QString& text) override { printLine(stderr, text); }
    void archiveReported(int, const ArchiveResult& result) override {
        if (report_) write(reportLine(result, *report_));
        const bool notChecked = result.code == -1 || result.code == -2;
        if (notChecked && formatSwitchedOff(result.path, settings_)) ++switchedOff;
    }

    int switchedOff = 0; // archives not checked because their format is switched off

  private:
    void write(const QByteArray& bytes) {
        if (file_) {
            file_->write(bytes);
        } else {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        }
    }

    std::optional<ReportFormat> report_;
    QSaveFile* file_;
    const Settings& settings_;
};

// The execution list: each file as given (made absolute), each folder as its listed files. A file
// that cannot be opened is checked all the same: its result line says so and it fails.
std::optional<QStringList> entries(const QStringList& paths, const QString& pattern) {
    QStringList list;
    for (const QString& path : paths) {
        if (canOpenFolder(path)) {
            list << patternFiles(absolutePath(path), pattern);
        } else if (mayBeFile(path)) {
            list << absolutePath(path);
        } else {
            printLine(stderr, QStringLiteral("tessarine-check: cannot read ") + path);
            return std::nullopt;
        }
    }
    list.removeDuplicates(); // as the execution list, which holds each path once
    return list;
}

} // namespace

int main(int argc, char** argv) {
    StopOnSignal stopOnSignal; // before any other thread
    QCoreApplication app(argc, argv);
    // The arguments' own bytes: Qt's arguments() would lose a name that is not UTF-8.
    QString error;
    const std::optional<Options> options = parseOptions(decodeArguments(argc, argv), error);
    if (!options) {
        printLine(stderr, QStringLiteral("tessarine-check: ") + error);
        return kUsageError;
    }
    if (options->action != Options::Action::Check) {
        std::fputs(options->action == Options::Action::Help ? helpText().toUtf8().constData()
                                                            : "tessarine-check " TESSARINE_VERSION
                                                              "\n",
                   stdout);
        return kAllPassed;
    }

    Settings settings;
    Setting_Load(settings, SettingsStore(options->settingsFile));
    if (options->formats) applyFormatList(settings, *options->formats);
    Archivers archivers;
    Dll_Check(settings, archivers, SysDir_Get());
    const std::optional<QStringList> list = entries(options->paths, filePattern(settings));
    if (!list) return kUsageError;

    PoolOptions pool = poolOptions(settings);
    pool.libraries = libraryFiles(archivers);
    if (options->jobs) pool.jobs = *options->jobs;
    if (options->limit) pool.timeLimit = std::chrono::seconds(*options->limit);
    // An installation without its worker could check nothing: every archive would seem to have
    // crashed its library.
    const QString worker = workerExecutable(pool);
    if (const WorkerFault fault = workerFault(worker); fault != WorkerFault::None) {
        printLine(stderr,
                  (fault == WorkerFault::Missing
                       ? QStringLiteral("tessarine-check: the worker program is missing: ")
                       : QStringLiteral("tessarine-check: cannot run the worker program: ")) +
                      worker);
        return kUsageError;
    }
    std::optional<QSaveFile> output;
    if (!options->output.isEmpty()) {
        output.emplace(options->output);
        if (!output->open(QIODevice::WriteOnly)) {
            printLine(stderr, QStringLiteral("tessarine-check: cannot write ") + options->output);
            return kUsageError;
        }
    }
    ConsoleHost host(options->report, output ? &*output : nullptr, settings);
    QElapsedTimer clock;
    clock.start();
    const RunCounts counts = CheckRun(settings, host, pool, options->verbose)
                                 .run(*list, options->depth, stopOnSignal.token())
                                 .counts;
    const QString unchecked =
        counts.unchecked != 0 ? QStringLiteral(", %1 unchecked").arg(counts.unchecked) : QString();
    QString summary = QStringLiteral("tessarine-check: %1 checked, %2 passed, %3 failed, %4 moved"
                                     "%5 in %6 s")
                          .arg(counts.checked)
                          .arg(counts.passed)
                          .arg(counts.failed)
                          .arg(counts.moved)
                          .arg(unchecked)
                          .arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 2);
    if (host.switchedOff > 0)
        summary += QStringLiteral("; %1 not checked, their format switched off (--formats)")
                       .arg(host.switchedOff);
    printLine(stderr, summary);
    // A stopped run's report is whole too: the archives it did not get to are unchecked.
    if (output && !output->commit()) {
        printLine(stderr, QStringLiteral("tessarine-check: cannot write ") + options->output);
        return kUsageError;
    }
    stopOnSignal.endIfStopped();
    return counts.failed == 0 ? kAllPassed : kSomeFailed;
}
