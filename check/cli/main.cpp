// tessarine-check: the check run of the window, headless. It reads the same settings store, loads
// the same archiver libraries, and prints the log lines the window would show, one a line.

#include "app/settings.h"
#include "app/settings_store.h"
#include "check/check_run.h"
#include "check/cli/stop_on_signal.h"
#include "check/file_pattern.h"
#include "util/file_name.h"
#include "util/file_system.h"
#include "util/name_pattern.h"
#include "util/path.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

const char kHelp[] =
    R"(Usage: tessarine-check [--depth 0|1|2] [--jobs N] [--limit S] [--verbose] [--settings FILE]
                      PATH...

Checks archives with the archiver libraries of Tessarine and prints the lines the window's log
list would show, one a line (UTF-8).

  --depth N        0 簡易検査 (the library's archive check), 1 通常検査 (its test command,
                   the default), 2 詳細検査 (test command, final check, and relocation of failed
                   archives when the settings ask for it)
  --jobs N         checks in N worker processes at once (default: the settings' Jobs, where
                   0 means one a core this process may use)
  --limit S        stops the check of one archive after S seconds, 0 for no limit (default:
                   the settings' Check_Limit, 600)
  --verbose        prints under each result line the library's report: the members it tested
                   and, for a failure, which member, header or field failed and why
  --settings FILE  the settings store to read (default: the window's, TESSAR.INI in the user's
                   configuration folder); formats, variants, option texts, move switches and the
                   output folder are taken from it
  --help           shows this text

A PATH that is a folder stands for the files in it that the settings' file pattern lists, as the
window's file list would show them.

The log is the same whatever the number of workers. After it, one summary line goes to
standard error: archives checked, passed, failed, moved to the output folder, and the time.

Ctrl-C (or SIGTERM) stops the run as the window's 検査中断 does: the archives being checked
finish, their move included, no other is begun, and the log ends with 中断しました. The summary
line then also counts the archives left unchecked, and the program ends by that signal. A second
Ctrl-C ends it at once.

Exit status: 0 every archive passed (as in the window, skipped files count as passed), 1 some
archive failed its check, moved to the output folder or not (a file that cannot be opened fails
too), 2 usage error, a path that is neither a file nor a folder that can be read, or a worker
program (tessarine-worker beside the libraries) that is missing or cannot be run (the reason goes
to standard error).

Names need not be UTF-8: each byte that is not part of valid UTF-8 is shown as \xNN.
)";

// Every line is shown as a person reads it, so the output stays valid UTF-8 whatever the names.
void printLine(std::FILE* out, const QString& line) {
    std::fputs(displayName(line).toUtf8().constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// Prints the log to standard output; nothing else of the window's run exists here.
class ConsoleHost : public CheckHost {
  public:
    void AddExec(const QString& line) override { printLine(stdout, line); }
    // Nobody is there to close a message box: the text goes to standard error.
    void showBusy(const QString& text) override { printLine(stderr, text); }
};

struct Options {
    int16_t depth = 1;
    std::optional<int> jobs;
    std::optional<int> limit;
    QString settingsFile = SettingsStore::defaultPath();
    QStringList paths;
    bool help = false;
    bool verbose = false;
};

// Returns the options, or nothing after writing the reason to standard error.
std::optional<Options> parse(const QStringList& args) {
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == u"--help") {
            options.help = true;
        } else if (arg == u"--verbose") {
            options.verbose = true;
        } else if (arg == u"--depth" && hasValue) {
            const QString value = args[++i];
            if (value != u"0" && value != u"1" && value != u"2") {
                printLine(stderr,
                          QStringLiteral("tessarine-check: --depth takes 0, 1 or 2, not ") + value);
                return std::nullopt;
            }
            options.depth = static_cast<int16_t>(value.toShort());
        } else if ((arg == u"--jobs" || arg == u"--limit") && hasValue) {
            bool ok = false;
            const int value = args[++i].toInt(&ok);
            const bool jobs = arg == u"--jobs";
            if (!ok || value < (jobs ? 1 : 0)) {
                printLine(stderr, QStringLiteral("tessarine-check: ") + arg +
                                      (jobs ? QStringLiteral(" takes a number from 1, not ")
                                            : QStringLiteral(" takes seconds from 0, not ")) +
                                      args[i]);
                return std::nullopt;
            }
            (jobs ? options.jobs : options.limit) = value;
        } else if (arg == u"--settings" && hasValue) {
            // A store named on the command line must exist: a mistyped name would otherwise
            // check with the defaults without a word.
            options.settingsFile = args[++i];
            if (!File_Exist(options.settingsFile)) {
                printLine(stderr,
                          QStringLiteral("tessarine-check: cannot read the settings file ") +
                              options.settingsFile);
                return std::nullopt;
            }
        } else if (arg == u"--") {
            options.paths << args.mid(i + 1);
            break;
        } else if (arg.startsWith(u"--")) {
            printLine(stderr,
                      QStringLiteral("tessarine-check: unknown option or missing value: ") + arg);
            return std::nullopt;
        } else {
            options.paths << arg;
        }
    }
    if (!options.help && options.paths.isEmpty()) {
        printLine(stderr, QStringLiteral("tessarine-check: no archive given (see --help)"));
        return std::nullopt;
    }
    return options;
}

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
    const std::optional<Options> options = parse(decodeArguments(argc, argv));
    if (!options) return kUsageError;
    if (options->help) {
        std::fputs(kHelp, stdout);
        return kAllPassed;
    }

    Settings settings;
    Setting_Load(settings, SettingsStore(options->settingsFile));
    Archivers archivers;
    Dll_Check(settings, archivers, SysDir_Get());
    const std::optional<QStringList> list = entries(options->paths, filePattern(settings));
    if (!list) return kUsageError;

    PoolOptions pool = poolOptions(settings);
    if (options->jobs) pool.jobs = *options->jobs;
    if (options->limit) pool.timeLimit = std::chrono::seconds(*options->limit);
    if (options->verbose) pool.reportSize = INT16_MAX;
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
    ConsoleHost host;
    QElapsedTimer clock;
    clock.start();
    const RunCounts counts =
        CheckRun(settings, host, pool).run(*list, options->depth, stopOnSignal.token()).counts;
    const QString unchecked =
        counts.unchecked != 0 ? QStringLiteral(", %1 unchecked").arg(counts.unchecked) : QString();
    printLine(stderr, QStringLiteral("tessarine-check: %1 checked, %2 passed, %3 failed, %4 moved"
                                     "%5 in %6 s")
                          .arg(counts.checked)
                          .arg(counts.passed)
                          .arg(counts.failed)
                          .arg(counts.moved)
                          .arg(unchecked)
                          .arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 2));
    stopOnSignal.endIfStopped();
    return counts.failed == 0 ? kAllPassed : kSomeFailed;
}
