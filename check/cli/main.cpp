// tessarine-check: the check run of the window, headless. It reads the same settings store, loads
// the same archiver libraries, and prints the log lines the window would show, one a line, or a
// report of one line per archive for scripts (report_writer.h).

#include "app/settings.h"
#include "app/settings_store.h"
#include "check/check_run.h"
#include "check/cli/archive_source.h"
#include "check/cli/options.h"
#include "check/cli/progress_line.h"
#include "check/cli/report_file.h"
#include "check/cli/stop_on_signal.h"
#include "check/file_pattern.h"
#include "check/format_switches.h"
#include "check/report_writer.h"
#include "check/worker_sandbox.h"
#include "util/file_name.h"
#include "util/file_system.h"
#include "util/name_pattern.h"
#include "util/path.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;
constexpr int kSomeSwitchedOff = 3;

// Every line is shown as a person reads it, so the output stays valid UTF-8 whatever the names.
// False when the line could not be written.
bool printLine(std::FILE* out, const QString& line) {
    std::fputs(displayName(line).toUtf8().constData(), out);
    std::fputc('\n', out);
    return std::fflush(out) == 0;
}

// Where the log and the report go: the log to standard output (unless the report takes it), the
// report to standard output or to the file of --output, each archive's line as it comes; the
// status line, if any, to standard error.
class ConsoleHost : public CheckHost {
  public:
    // `report`: a TSV or JSON report, else the log is the report; `members`: it gives every
    // member's fate; `file`: the --output file, else standard output. `stop` stops the run once
    // standard output is closed.
    ConsoleHost(std::optional<ReportFormat> report, bool members, ReportFile* file,
                ProgressLine* progress, const Settings& settings, StopOnSignal& stop)
        : report_(report), members_(members), file_(file), progress_(progress), settings_(settings),
          stop_(stop) {
        if (report_) write(reportHeader(*report_, members_));
    }

    void AddExec(const QString& line) override {
        if (file_ || !report_) print(stdout, line);
        if (file_ && !report_) file_->device().write(displayName(line).toUtf8() + '\n');
    }
    // Nobody is there to close a message box: the text goes to standard error.
    void showBusy(const QString& text) override { print(stderr, text); }
    void archiveReported(int, const ArchiveResult& result) override {
        // A known archive's log is its header and the result line of its record.
        if (result.known) {
            AddExec(QStringLiteral("[ ") + Path_Short(result.path) + QStringLiteral(" ]"));
            AddExec(QStringLiteral("　") + result.result);
        }
        if (report_) write(reportLine(result, *report_, members_));
        if (file_) file_->sawArchive(result.path);
        if (result.verdict == ArchiveVerdict::Off) {
            for (const QString& s : switchesOff(result.path, settings_))
                if (!offSwitches.contains(s)) offSwitches << s;
        }
        if (progress_)
            progress_->done(result.size.value_or(0), result.verdict == ArchiveVerdict::Failed);
    }
    // Lines of the log (standard output) or of the run's own (standard error), the status line
    // cleared first.
    void print(std::FILE* out, const QString& line) {
        if (progress_) progress_->clear();
        if (!printLine(out, line) && out == stdout) stdoutFailed();
    }

    QStringList offSwitches; // the switches that kept the archives off

  private:
    void write(const QByteArray& bytes) {
        if (file_) {
            file_->device().write(bytes);
        } else {
            if (progress_) progress_->clear();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            if (std::fflush(stdout) != 0) stdoutFailed();
        }
    }

    // Standard output was closed by its reader (as `| head -1` does): with SIGPIPE ignored the
    // write fails with EPIPE instead of ending the program before --output is written.
    void stdoutFailed() {
        if (errno == EPIPE) stop_.stopForClosedOutput();
    }

    std::optional<ReportFormat> report_;
    bool members_;
    ReportFile* file_;
    ProgressLine* progress_;
    const Settings& settings_;
    StopOnSignal& stop_;
};

// The paths of the command line made absolute, each once (as the execution list holds each path
// once); nothing, after saying why, when one is neither a file nor a folder that can be read. A
// file that cannot be opened is checked all the same: its result line says so and it fails.
std::optional<QStringList> namedPaths(const QStringList& paths) {
    QStringList list;
    for (const QString& path : paths) {
        if (!canOpenFolder(path) && !mayBeFile(path)) {
            printLine(stderr, QStringLiteral("tessarine-check: cannot read ") + path);
            return std::nullopt;
        }
        list << absolutePath(path);
    }
    list.removeDuplicates();
    return list;
}

// The summary lines: the counts, then what was not checked because of a switch and how to
// switch it on, or that nothing was checked at all.
QStringList summary(const RunCounts& counts, const ArchiveSource& source, const Settings& settings,
                    QStringList offSwitches, double seconds) {
    QString line = QStringLiteral("tessarine-check: %1 checked, %2 passed, %3 failed, %4 moved")
                       .arg(counts.checked - counts.off)
                       .arg(counts.passed)
                       .arg(counts.failed - counts.off)
                       .arg(counts.moved);
    if (counts.off != 0) line += QStringLiteral(", %1 off").arg(counts.off);
    if (counts.known != 0) line += QStringLiteral(", %1 known").arg(counts.known);
    if (counts.unchecked != 0) line += QStringLiteral(", %1 unchecked").arg(counts.unchecked);
    line += QStringLiteral(" in %1 s").arg(seconds, 0, 'f', 2);
    QStringList lines{line};
    for (const QString& s : source.leftOutSwitches())
        if (!offSwitches.contains(s)) offSwitches << s;
    if (counts.off != 0 || source.leftOut() != 0) {
        QStringList what;
        if (counts.off != 0)
            what << QStringLiteral("%1 %2 not checked")
                        .arg(counts.off)
                        .arg(counts.off == 1 ? u"archive" : u"archives");
        if (source.leftOut() != 0)
            what << QStringLiteral("%1 %2 left out of the folders and the list")
                        .arg(source.leftOut())
                        .arg(source.leftOut() == 1 ? u"file" : u"files");
        lines << QStringLiteral("tessarine-check: ") + what.join(u" and ") +
                     QStringLiteral(", their format switched off (%1): add it to --formats "
                                    "(--formats %2) or set %3 in the settings file")
                         .arg(offSwitches.join(u", "), formatListWith(settings, offSwitches),
                              settingsKeysFor(offSwitches, settings).join(u", "));
    }
    if (counts.checked - counts.off == 0 && counts.known == 0)
        lines << QStringLiteral("tessarine-check: nothing was checked");
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    StopOnSignal stopOnSignal; // before any other thread
    std::signal(SIGPIPE, SIG_IGN);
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
    if (options->nested) settings.nested.depth = int16_t(std::min(*options->nested, 64));
    Archivers archivers;
    Dll_Check(settings, archivers, SysDir_Get());
    for (const QString& problem : libraryProblems(settings))
        printLine(stderr, QStringLiteral("tessarine-check: cannot load ") + problem);
    const std::optional<QStringList> paths = namedPaths(options->paths);
    if (!paths) return kUsageError;
    KnownReports known(options->depth);
    for (const QString& report : options->known) {
        if (!known.add(report)) {
            printLine(stderr, QStringLiteral("tessarine-check: cannot read the report ") + report);
            return kUsageError;
        }
    }

    PoolOptions pool = poolOptions(settings);
    pool.libraries = libraryFiles(archivers);
    if (options->jobs) pool.jobs = *options->jobs;
    if (pool.jobs > maxWorkers()) {
        printLine(stderr, QStringLiteral("tessarine-check: %1 workers are more than %2 a core: %3 "
                                         "check at once")
                              .arg(pool.jobs)
                              .arg(kWorkersPerCore)
                              .arg(maxWorkers()));
        pool.jobs = maxWorkers();
    }
    if (options->limit) pool.timeLimit = std::chrono::seconds(*options->limit);
    pool.everyMember = options->members;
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
    if (options->verbose)
        printLine(stderr,
                  QStringLiteral("tessarine-check: ") + confinementText(offeredConfinement()));
    std::optional<ReportFile> output;
    if (!options->output.isEmpty()) {
        if (const std::optional<QString> refused =
                outputRefusal(options->output, {*paths, options->recursive, filePattern(settings)},
                              settings, options->depth)) {
            printLine(stderr, QStringLiteral("tessarine-check: ") + *refused);
            return kUsageError;
        }
        output.emplace(options->output);
        if (!output->open()) {
            printLine(stderr, QStringLiteral("tessarine-check: cannot write ") + options->output);
            return kUsageError;
        }
    }
    std::optional<ProgressLine> progress;
    if (options->progress.value_or(::isatty(STDERR_FILENO) == 1)) progress.emplace(stderr);
    ConsoleHost host(options->report, options->members, output ? &*output : nullptr,
                     progress ? &*progress : nullptr, settings, stopOnSignal);
    ArchiveSource::Options found;
    found.paths = *paths;
    found.recursive = options->recursive;
    found.filesFrom = options->filesFrom;
    found.separator = options->nullSeparated ? '\0' : '\n';
    found.known = options->known.isEmpty() ? nullptr : &known;
    found.depth = options->depth;
    // The status line's total: the same walk again, counting, on a thread of its own (a list on
    // standard input can be read once only). Ended early if the run ends first.
    std::jthread counter;
    if (progress && options->filesFrom != u"-") {
        counter = std::jthread([found, &settings, &progress](std::stop_token stop) {
            ArchiveSource::Options counting = found;
            counting.known = nullptr;
            ArchiveSource walk(counting, settings, [](const QString&) {});
            int64_t total = 0;
            while (!stop.stop_requested() && walk.next())
                ++total;
            if (!stop.stop_requested()) progress->setTotal(total);
        });
    }
    ArchiveSource source(found, settings,
                         [&host](const QString& line) { host.print(stderr, line); });
    QElapsedTimer clock;
    clock.start();
    const RunCounts counts = CheckRun(settings, host, pool, options->verbose)
                                 .run(source, options->depth, stopOnSignal.token())
                                 .counts;
    counter = {};
    if (progress) progress->clear();
    for (const QString& line :
         summary(counts, source, settings, host.offSwitches, double(clock.nsecsElapsed()) / 1e9))
        printLine(stderr, line);
    // A stopped run's report is whole too: the archives it did not get to are unchecked.
    if (output && output->wasArchive()) {
        // A name of the --files-from list, which could not be known before the run.
        printLine(stderr, QStringLiteral("tessarine-check: --output was an archive of the run, "
                                         "left as it was: ") +
                              options->output);
        return kUsageError;
    }
    if (output && !output->finish()) {
        printLine(stderr, QStringLiteral("tessarine-check: cannot write ") + options->output);
        return kUsageError;
    }
    stopOnSignal.endIfStopped();
    if (counts.failed - counts.off != 0) return kSomeFailed;
    if (source.unreadable() != 0 || source.listFailed()) return kUsageError;
    if (counts.off != 0 || source.leftOut() != 0) return kSomeSwitchedOff;
    return kAllPassed;
}
