// tessarine-check: the check run of the window, headless. It reads the same settings store, loads
// the same archiver libraries, and prints the log lines the window would show, one a line, or a
// report of one line per archive for scripts (report_writer.h).

#include "app/settings.h"
#include "app/settings_store.h"
#include "check/check_run.h"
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

const char kHelp[] =
    R"(Usage: tessarine-check [--depth 0|1|2] [--jobs N] [--limit S] [--formats LIST]
                      [--format text|tsv|json] [--output FILE] [--verbose] [--settings FILE]
                      PATH...

Checks archives with the archiver libraries of Tessarine and prints the lines the window's log
list would show, one a line (UTF-8), or a report with one line per archive.

  --depth N        0 簡易検査 (the library's archive check), 1 通常検査 (its test command,
                   the default), 2 詳細検査 (test command, final check, and relocation of failed
                   archives when the settings ask for it)
  --jobs N         checks in N worker processes at once (default: the settings' Jobs, where
                   0 means one a core this process may use)
  --limit S        stops the check of one archive after S seconds, 0 for no limit (default:
                   the settings' Check_Limit, 600)
  --formats LIST   checks the formats of the comma-separated LIST instead of those the settings
                   switch on: lzh, lha (.LHA files as LZH), x (.X files as LZH), zip, arj,
                   lzh-exe, zip-exe, arj-exe (self-extracting .EXE files; each turns its format
                   on too), or all
  --format F       text (the default): the log; tsv: a header row, then one row per archive;
                   json: one JSON object per archive and line (JSON Lines)
  --output FILE    writes the log or report to FILE (replaced only once it is whole) and the log
                   to standard output
  --verbose        prints under each result line the library's report: the members it tested
                   and, for a failure, which member, header or field failed and why
  --settings FILE  the settings store to read (default: the window's, TESSAR.INI in the user's
                   configuration folder); formats, variants, option texts, move switches and the
                   output folder are taken from it
  --help           shows this text

A PATH that is a folder stands for the files in it that the settings' file pattern lists, as the
window's file list would show them.

The log is the same whatever the number of workers. After it, one summary line goes to
standard error: archives checked, passed, failed, moved to the output folder, the time, and how
many were not checked because their format is switched off.

The fields of tsv and json, in this order and by these names: path (the archive's full path as
given, where a moved one came from), format (lzh, zip, arj, or none: the library that checked
it), depth, verdict (passed, skipped: passed with files the library skipped, failed, unchecked:
the run did not get to it), code (the result code), result (the result line, without its
indent), member and reason (which member failed and why, from the library's report), moved_to
(its path in the output folder, empty when not moved), seconds (the check's time). The archives
come in the order of the log whatever --jobs; a code and seconds are empty (tsv) or null (json)
for an unchecked archive.

Values never break a row. tsv writes \\ \t \n \r \" for a backslash, tab, newline,
carriage return and double quote, and \xNN for another control character or a byte of a path
that is not UTF-8. json escapes as JSON does, and writes a byte of a path that is not UTF-8 as
the lone surrogate \udcNN (U+DC80 + byte, the surrogate-escape convention); its bytes come back
with Python's os.fsencode(path) or path.encode('utf-8', 'surrogateescape').

Ctrl-C (or SIGTERM) stops the run as the window's 検査中断 does: the archives being checked
finish, their move included, no other is begun, and the log ends with 中断しました (a report
lists the others as unchecked, and --output still writes its file). The summary
line then also counts the archives left unchecked, and the program ends by that signal. A second
Ctrl-C ends it at once.

Exit status: 0 every archive passed (as in the window, skipped files count as passed), 1 some
archive failed its check, moved to the output folder or not (a file that cannot be opened fails
too), 2 usage error, a path that is neither a file nor a folder that can be read, an output FILE
that cannot be written, or a worker program (tessarine-worker beside the libraries) that is
missing or cannot be run (the reason goes to standard error).

Names need not be UTF-8: in the log a name that is Shift-JIS (code page 932) is shown decoded,
each other byte that is not part of valid UTF-8 as \xNN. Control characters in names are shown
as \xNN of their code (the line separators as \u2028, \u2029), so no name starts a line.
)";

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

struct Options {
    int16_t depth = 1;
    std::optional<int> jobs;
    std::optional<int> limit;
    std::optional<QString> formats;     // --formats LIST
    std::optional<ReportFormat> report; // --format tsv or json; nothing: text
    QString output;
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
        } else if (arg == u"--format" && hasValue) {
            const QString value = args[++i];
            if (value == u"tsv") {
                options.report = ReportFormat::Tsv;
            } else if (value == u"json") {
                options.report = ReportFormat::Json;
            } else if (value != u"text") {
                printLine(stderr, QStringLiteral(
                                      "tessarine-check: --format takes text, tsv or json, not ") +
                                      value);
                return std::nullopt;
            }
        } else if (arg == u"--formats" && hasValue) {
            options.formats = args[++i];
            Settings trial;
            if (const std::optional<QString> unknown = applyFormatList(trial, *options.formats)) {
                printLine(stderr, QStringLiteral("tessarine-check: --formats takes ") +
                                      formatSwitchNames().join(u", ") + QStringLiteral(", not ") +
                                      *unknown);
                return std::nullopt;
            }
        } else if (arg == u"--output" && hasValue) {
            options.output = args[++i];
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
