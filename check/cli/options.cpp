/*
 * Turns the command line into an Options value and builds the --help text, both from the table
 * kOptions, so an option is parsed and documented by the same row. parseOptions() registers the
 * rows with Qt's parser, completes options given without their optional value, parses, and then
 * has each row's take function check and store the values. Rows are applied in the table's order,
 * not the command line's, and this settles which of two options that set the same field wins. The
 * first refusal ends the work, with its text in error. helpText() lays the same rows out in two
 * columns between a usage part and a long fixed text.
 */
#include "check/cli/options.h"

#include "app/settings.h"
#include "app/settings_store.h"
#include "check/format_switches.h"
#include "util/path.h"

#include <QCommandLineParser>
#include <algorithm>

namespace {

// Why a value is refused; nothing when it is taken.
using Refusal = std::optional<QString>;

// One option as both the parser and --help need it. valueName decides whether Qt expects a value,
// and implied only makes sense beside a valueName, since it is passed on as that value. take
// reports a bad value by returning the text instead of printing it, so the caller of
// parseOptions() decides where it goes.
struct OptionRow {
    char shortName; // 0: none
    const char* longName;
    const char* valueName; // null: a switch
    const char* help;      // UTF-8, wrapped by --help
    // The value the option alone stands for, where its value may be left out (--name[=VALUE],
    // the value then only after "="); null: the value is required.
    const char* implied;
    // Takes one value (each one given, in order; a switch's is empty) into the options.
    Refusal (*take)(Options& options, const QString& value);
};

// Reads a whole number of at least `least` into an optional, which stays as it was when the value
// is refused. An empty text, trailing letters and a number too large for int all fail in toInt.
// With least 1, "0" is refused and `what` is completed to "--jobs takes a number from 1, not 0".
Refusal takeCount(std::optional<int>& into, const QString& value, int least, const char* what) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < least) return QString::fromUtf8(what) + value;
    into = number;
    return std::nullopt;
}

// The order of the rows matters twice: it is the order of the list in --help and the order in
// which values are applied. The functions capture nothing, which is what lets them convert to the
// plain pointer in take. Those that return both a text and nullopt must spell out Refusal, as the
// two types would not agree otherwise.
const OptionRow kOptions[] = {
    {'d', "depth", "N",
     "0 簡易検査 (the library's archive check), 1 通常検査 (its test command, the default), 2 "
     "詳細検査 (test command, final check, and relocation of failed archives when the settings "
     "ask for it)",
     nullptr,
     [](Options& o, const QString& value) -> Refusal {
         // Compared as text, so other spellings of the same number, such as "01" or "+1", are
         // refused too.
         if (value != u"0" && value != u"1" && value != u"2")
             return QStringLiteral("--depth takes 0, 1 or 2, not ") + value;
         // Cannot fail: only "0", "1" and "2" get this far.
         o.depth = static_cast<int16_t>(value.toShort());
         return std::nullopt;
     }},
    {'j', "jobs", "N",
     "checks in N worker processes at once, at most 4 a core (default: the settings' Jobs, where "
     "0 means one a core this process may use)",
     nullptr,
     [](Options& o, const QString& value) {
         // jobs stays empty when the option is not given, and main then keeps the number from the
         // settings. A number above the maximum is taken here and lowered by main, with a message.
         return takeCount(o.jobs, value, 1, "--jobs takes a number from 1, not ");
     }},
    {0, "limit", "S",
     "stops the check of one archive after S seconds, 0 for no limit (default: the settings' "
     "Check_Limit, 600)",
     nullptr,
     [](Options& o, const QString& value) {
         // 0 is a real value here, no limit, and differs from an empty limit, which leaves the
         // settings' own in force.
         return takeCount(o.limit, value, 0, "--limit takes seconds from 0, not ");
     }},
    {0, "formats", "LIST",
     "checks the formats of the comma-separated LIST instead of those the settings switch on: "
     "lzh, lha (.LHA files as LZH), x (.X files as LZH), zip, arj, cab, lzh-exe, zip-exe, "
     "arj-exe, cab-exe "
     "(self-extracting .EXE files; each turns its format on too), or all",
     nullptr,
     [](Options& o, const QString& value) -> Refusal {
         // The list is tried on throwaway settings just to find a name that is not known. The real
         // settings are not loaded yet, since --settings may still change which file they come
         // from.
         Settings trial;
         if (const std::optional<QString> unknown = applyFormatList(trial, value))
             return QStringLiteral("--formats takes ") + formatSwitchNames().join(u", ") +
                    QStringLiteral(", not ") + *unknown;
         // The text itself is kept; main applies it to the settings after loading them, so it
         // overrides what the file switches on. Given twice, the last list replaces the first.
         o.formats = value;
         return std::nullopt;
     }},
    {0, "format", "F",
     "text (the default): the log; tsv: a header row, then one row per archive; json: one JSON "
     "object per archive and line (JSON Lines)",
     nullptr,
     [](Options& o, const QString& value) -> Refusal {
         // An empty report stands for the plain log. "text" therefore resets the field, so that it
         // also undoes an earlier --format: "--format tsv --format text" ends with the log.
         if (value == u"tsv")
             o.report = ReportFormat::Tsv;
         else if (value == u"json")
             o.report = ReportFormat::Json;
         else if (value == u"text")
             o.report.reset();
         else
             return QStringLiteral("--format takes text, tsv or json, not ") + value;
         return std::nullopt;
     }},
    {0, "nested", "N",
     "looks into archives inside archives, down to N levels (3 when =N is left out, 0 not at all; "
     "default: the settings' Nested_Depth, 0): a member that is an archive of a format being "
     "checked, by its header, is tested by its library too, and a failure inside fails the "
     "archive; the settings' Nested_Bytes, Nested_Members and Nested_Size bound the descent, and "
     "what lies past a bound is not looked into, a warning that counts as a skipped file",
     "3",
     [](Options& o, const QString& value) {
         // The number is not bounded from above here; main uses at most 64. An option without a
         // value arrives as "3", put in by parseOptions() from this row's implied value.
         return takeCount(o.nested, value, 0, "--nested takes a number of levels from 0, not ");
     }},
    {'o', "output", "FILE",
     "writes the log or report to FILE (replaced only once it is whole; a FIFO or device is "
     "written, never replaced) and the log to standard output; one of the archives, or a file in "
     "the output folder of a run that moves archives, is refused",
     nullptr,
     [](Options& o, const QString& value) -> Refusal {
         // Nothing is opened or checked yet. Whether the file may be written depends on the paths
         // and the settings, so main decides that once it has both.
         o.output = value;
         return std::nullopt;
     }},
    {'v', "verbose", nullptr,
     "prints under each result line the library's report: the members it tested and, for a "
     "failure, which member, header or field failed and why; and first, on standard error, how "
     "the workers are confined (Landlock, system-call filter) or that this kernel offers neither",
     nullptr,
     [](Options& o, const QString&) -> Refusal {
         o.verbose = true;
         return std::nullopt;
     }},
    {'m', "members", nullptr,
     "tests every member, past the first that fails wherever the archive lets the test go on, "
     "and reports each one's fate: sound, damaged (and why), skipped (encrypted, or a method "
     "the library does not decode) or not reached; in tsv a row per member after its "
     "archive's, in json an array \"members\" in each archive's object, in text under "
     "--verbose a line per member. The result code and line stay the first failure's",
     nullptr,
     [](Options& o, const QString&) -> Refusal {
         o.members = true;
         return std::nullopt;
     }},
    {0, "settings", "FILE",
     "the settings store to read (default: the window's, TESSAR.INI in the user's configuration "
     "folder); formats, variants, option texts, move switches and the output folder are taken "
     "from it",
     nullptr,
     [](Options& o, const QString& value) -> Refusal {
         // A store named on the command line must exist: a mistyped name would otherwise check
         // with the defaults without a word.
         if (!File_Exist(value)) return QStringLiteral("cannot read the settings file ") + value;
         // Replaces the default path that parseOptions() filled in before the rows ran.
         o.settingsFile = value;
         return std::nullopt;
     }},
    {'r', "recursive", nullptr,
     "a PATH that is a folder stands for every file of its tree that the file pattern lists, "
     "folder by folder in name order; links to folders are not followed, and a folder that "
     "cannot be read is reported and passed over",
     nullptr,
     [](Options& o, const QString&) -> Refusal {
         o.recursive = true;
         return std::nullopt;
     }},
    {'T', "files-from", "FILE",
     "checks the files named in FILE (- for standard input), one a line, after the PATHs, as a "
     "folder would list them: a name the file pattern leaves out, a folder or a hidden file is "
     "passed over; a name that cannot be read is reported",
     nullptr,
     [](Options& o, const QString& value) -> Refusal {
         // "-" is kept as it is and given its meaning by ArchiveSource. An empty value counts as
         // no list at all.
         o.filesFrom = value;
         return std::nullopt;
     }},
    {'0', "null", nullptr,
     "the names of --files-from end with a NUL byte, not a newline (find -print0), so a name "
     "may hold any byte",
     nullptr,
     [](Options& o, const QString&) -> Refusal {
         // Only chooses the separator of the list: without --files-from it has no effect.
         o.nullSeparated = true;
         return std::nullopt;
     }},
    {0, "known", "REPORT",
     "takes the record of an archive from REPORT, a json or tsv report of an earlier run, "
     "instead of checking it again, when the record passed at this depth or deeper and the "
     "archive's path, size and modification time (to the nanosecond) are the record's; the "
     "record is written as it was, with known true and the time of its check. May be given "
     "more than once. It cannot see a file that changed but kept its size and time (silent "
     "corruption): a full check now and then is still the rule",
     nullptr,
     [](Options& o, const QString& value) -> Refusal {
         // Adds to the list where the other options with a value replace theirs, so each report
         // given is kept, in order.
         o.known << value;
         return std::nullopt;
     }},
    {0, "progress", nullptr,
     "shows a status line on standard error while the run goes (archives done, failed, MB/s, "
     "time left), also when it is not a terminal",
     nullptr,
     [](Options& o, const QString&) -> Refusal {
         // Three states: true and false are the user's word, and empty leaves main to ask whether
         // standard error is a terminal.
         o.progress = true;
         return std::nullopt;
     }},
    {0, "no-progress", nullptr,
     "shows no status line, also on a terminal (the default is one when standard error is a "
     "terminal)",
     nullptr,
     [](Options& o, const QString&) -> Refusal {
         // This row comes after --progress, so when both are given there is no status line,
         // whichever came first on the command line.
         o.progress = false;
         return std::nullopt;
     }},
    {'h', "help", nullptr, "shows this text", nullptr,
     [](Options& o, const QString&) -> Refusal {
         // Applied near the end of the table, so a bad value of an option above, as in "--help
         // --depth 9", is still refused and no help is shown.
         o.action = Options::Action::Help;
         return std::nullopt;
     }},
    {'V', "version", nullptr, "shows the program's version", nullptr,
     [](Options& o, const QString&) -> Refusal {
         // Help was applied by the row before, so with both options given the help text wins.
         if (o.action != Options::Action::Help) o.action = Options::Action::Version;
         return std::nullopt;
     }},
};

// The names as Qt's parser wants them, without dashes. The long name is in each list, and
// parseOptions() looks the values up by it.
QStringList namesOf(const OptionRow& row) {
    QStringList names;
    // The test is for the null character. The '0' of --null is a digit with a nonzero code, so it
    // does become the short option -0.
    if (row.shortName) names << QString(QChar(row.shortName));
    return names << QString::fromLatin1(row.longName);
}

// The columns a terminal gives the text: two for a wide (East Asian) character.
qsizetype columns(QStringView text) {
    qsizetype n = 0;
    // 検査 counts 4 and "N" counts 1. Counting characters instead would let lines with Japanese
    // words run past the width.
    for (const QChar c : text)
        n += c.unicode() >= 0x2E80 && !c.isLowSurrogate() ? 2 : 1;
    return n;
}

// `text` in lines of at most `width` columns, each after `indent` blanks but the first, which
// goes on after what the caller wrote.
QString wrapped(const QString& text, qsizetype indent, qsizetype width) {
    QString out;
    // The caller has already filled `indent` columns of the first line, so counting starts there.
    // `used` equal to `indent` means that no word is on the line yet.
    qsizetype used = indent;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype w = columns(word);
        // The 1 is the blank before the word. With indent 0 and width 10, "abcd efgh ij" puts
        // "efgh" on the first line (4 + 1 + 4 = 9) and "ij" on the next (9 + 1 + 2 = 12). The
        // first half of the test keeps a word wider than the line from leaving an empty line
        // before it: it is written whole and runs over.
        if (used > indent && used + 1 + w > width) {
            out += u'\n' + QString(indent, u' ');
            used = indent;
        } else if (used > indent) {
            out += u' ';
            ++used;
        }
        out += word;
        used += w;
    }
    return out;
}

// Counted from the left edge, so the column of option names is part of it.
constexpr qsizetype kHelpWidth = 100;

// The pieces are joined as they stand: each but the last must end in a blank, or two words would
// run together.
const char kIntro[] = "Checks archives with the archiver libraries of Tessarine and prints the "
                      "lines the window's log list would show, one a line (UTF-8), or a report "
                      "with one line per archive.";

// Printed as it is, without wrapped(), so its line breaks are made by hand. In this raw string
// backslashes are plain characters, and a closing parenthesis directly followed by a double quote
// would end it. The help texts of the rows go through wrapped() instead, which would lose such a
// layout.
const char kAbout[] =
    R"(A PATH that is a folder stands for the files in it that the settings' file pattern lists, as the
window's file list would show them (with --recursive, those of its whole tree). The run starts
with the first archive found and holds only those it is checking, whatever their number.

The log is the same whatever the number of workers. After it, a summary goes to standard error:
archives checked, passed, failed, moved to the output folder, off, known, the time; then how
many were not checked, or left out of the folders and the list, because their format is switched
off, and how to switch it on; or that nothing was checked. An archive whose format is off is not
checked: its log says 検査対象外です as the window's does, its verdict is off; at --depth 2 it is
moved as the window moves it (category 異常) when the settings ask for it.

The fields of tsv and json, in this order and by these names: path (the archive's full path as
given, where a moved one came from), format (lzh, zip, arj, or none: the library that checked
it), depth, verdict (passed, skipped: passed with files the library skipped, failed, unchecked:
the run did not get to it, off: its format is switched off), code (the result code), result (the
result line, without its indent), member and reason (which member failed and why, from the
library's report; inside an archive inside the archive, the path down to it, disk1/game.lzh ->
MAIN.EXE), moved_to (its path in the output folder, empty when not moved), seconds (the
check's time), size and mtime (of the file the check read), checked_at (when the check ended),
known (true for a record taken from a --known report), reason_id (the reason's identifier,
which stays the same from one version to the next; reason is its English text). Times are UTC,
ISO 8601 to the nanosecond (2026-12-21T08:00:00.123456789Z). The archives come in the order of
the log whatever --jobs; a code and seconds are empty (tsv) or null (json) for an unchecked
archive. A member is named as the archive's code page reads its name (Shift-JIS, or UTF-8 where
the archive says so); a name that does not decode is given as the bytes stored in the archive.

Values never break a row, and every value comes back exactly. tsv writes \\ \t \n \r \" for a
backslash, tab, newline, carriage return and double quote, \xNN for another control character
below 0x80 or a byte of a name that is not UTF-8 (NN from 80), and \uNNNN for a C1 control
character, U+2028, U+2029, U+FEFF and the bidirectional and invisible format characters: undoing the escapes
gives a name's bytes. json writes those characters as \uNNNN too, and each name as two keys:
its own (path, member, moved_to), always text, and one with _bytes added (path_bytes,
member_bytes, moved_to_bytes), null when the first is the name exactly, else the name's bytes
in base64 (the first is then the name as the log shows it). With jq:
  jq -r 'if .path_bytes then .path_bytes else (.path|@base64) end' | base64 -d

Ctrl-C (or SIGTERM) stops the run as the window's 検査中断 does: the archives being checked
finish, their move included, no other is begun, and the log ends with 中断しました (a report
lists the others as unchecked, and --output still writes its file). The summary
line then also counts the archives left unchecked, and the program ends by that signal. A second
Ctrl-C ends it at once. A reader that closes standard output (as head does) stops the run the
same way, and the program then ends by SIGPIPE.

A library file that is there but cannot be loaded is named on standard error with the reason;
its format is then unavailable, as without the file.

Exit status: 0 every archive passed (as in the window, skipped files count as passed), 1 some
archive failed its check, moved to the output folder or not (a file that cannot be opened fails
too), 2 usage error, a path that is neither a file nor a folder that can be read, an output FILE
or a --known REPORT that cannot be written or read, an output FILE that is refused, or a worker
program (tessarine-worker beside the libraries) that is missing or cannot be run (the reason goes
to standard error), and, when no archive failed, a folder of a tree or a name of a list that
could not be read; 3 no archive failed, but some were not checked, or left out, because their
format is switched off.

Names need not be UTF-8: in the log a name that is Shift-JIS (code page 932) is shown decoded,
each other byte that is not part of valid UTF-8 as \xNN. Control characters in names are shown
as \xNN of their code (the line separators as \u2028, \u2029), so no name starts a line, and
the bidirectional and invisible format characters as \uNNNN (report\u202Efdp.exe), so no name
shows its end reversed.
)";

} // namespace

// Returns nothing on failure, with the reason in `error` and no program name before it, as main
// adds that. `error` is not touched on success. The result may still hold paths that do not exist:
// those are checked later, by main.
std::optional<Options> parseOptions(const QStringList& args, QString& error) {
    QCommandLineParser parser;
    for (const OptionRow& row : kOptions) {
        QCommandLineOption option(namesOf(row));
        // In Qt a value name is what makes an option take a value; without one, a value given to
        // it after "=" is an error of the parse.
        if (row.valueName) option.setValueName(QString::fromLatin1(row.valueName));
        parser.addOption(option);
    }
    // An option whose value may be left out stands alone for its implied value; its value is only
    // ever the one after "=", as GNU's optional values are.
    QStringList given{QStringLiteral("tessarine-check")};
    // Set from the argument "--" on. What follows is a path even if it looks like an option, so a
    // file named --nested must not be completed.
    bool optionsEnd = false;
    for (const QString& arg : args) {
        // Matches the bare option only. "--nested=5" is not equal to "--nested" and goes through
        // with its own value.
        const auto implied = std::find_if(std::begin(kOptions), std::end(kOptions), [&](auto& r) {
            return r.implied && arg == QStringLiteral("--") + QString::fromLatin1(r.longName);
        });
        optionsEnd = optionsEnd || arg == u"--";
        // "--nested 5" becomes "--nested=3" and the path "5". Without this step Qt would take the
        // next argument, perhaps the first archive, as the number of levels.
        given << (!optionsEnd && implied != std::end(kOptions)
                      ? arg + u'=' + QString::fromLatin1(implied->implied)
                      : arg);
    }
    // parse() skips the first element as the program's name, which is why `given` starts with one.
    // Unlike process() it does not print or exit on an unknown option or a missing value, so main
    // keeps control of the message and the exit status.
    if (!parser.parse(given)) {
        error = parser.errorText();
        return std::nullopt;
    }
    Options options;
    // Set before the rows are applied, or it would overwrite the file of --settings.
    options.settingsFile = SettingsStore::defaultPath();
    for (const OptionRow& row : kOptions) {
        const QString name = QString::fromLatin1(row.longName);
        // values() is empty for a switch, even one that was given, so a single empty text stands
        // in and take runs once, however often the switch is repeated. A row that was not given
        // has no values and leaves its field at the default.
        const QStringList values =
            row.valueName ? parser.values(name)
                          : (parser.isSet(name) ? QStringList{QString()} : QStringList());
        for (const QString& value : values) {
            // A repeated option has each of its values checked, not just the last: "--depth 9
            // --depth 1" is refused for the 9.
            if (const Refusal refusal = row.take(options, value)) {
                error = *refusal;
                return std::nullopt;
            }
        }
    }
    options.paths = parser.positionalArguments();
    // --help and --version need no archive. A list alone is enough for a check, even if it turns
    // out to hold no names, since it is not read until the run.
    if (options.action == Options::Action::Check && options.paths.isEmpty() &&
        options.filesFrom.isEmpty()) {
        error = QStringLiteral("no archive given (see --help)");
        return std::nullopt;
    }
    return options;
}

// Builds the text in two passes, as the column of the descriptions is known only when the longest
// name has been seen. The result ends with a newline and is UTF-8 once converted by the caller.
QString helpText() {
    // Each row's names as --help shows them; a long name without a short one lines up with
    // those that have one.
    std::vector<QString> names;
    qsizetype widest = 0;
    for (const OptionRow& row : kOptions) {
        // Both forms are six characters wide, "  -d, " and six blanks, so the long names start in
        // the same column.
        QString shown = row.shortName ? QStringLiteral("  -%1, ").arg(QChar(row.shortName))
                                      : QStringLiteral("      ");
        shown += QStringLiteral("--") + QString::fromLatin1(row.longName);
        // The brackets show that the value may be left out and that it must follow "=", the one
        // form parseOptions() takes for it.
        if (row.valueName && row.implied)
            shown += QStringLiteral("[=%1]").arg(QString::fromLatin1(row.valueName));
        else if (row.valueName)
            shown += u' ' + QString::fromLatin1(row.valueName);
        widest = std::max(widest, shown.size());
        names.push_back(shown);
    }
    // Two blanks part the longest name from its text. "  -T, --files-from FILE" is the longest
    // with 23 characters, so the descriptions start after 25 columns, leaving 75 of the 100 for
    // them.
    const qsizetype column = widest + 2;
    QString text =
        QStringLiteral("Usage: tessarine-check [OPTION]... PATH...\n"
                       "       tessarine-check [OPTION]... --files-from FILE [PATH]...\n\n") +
        wrapped(QString::fromUtf8(kIntro), 0, kHelpWidth) + QStringLiteral("\n\n");
    // names has one element for each row, in the same order, so one index serves both.
    for (size_t i = 0; i < names.size(); ++i) {
        // The padding brings the line to exactly `column`, which is what wrapped() assumes of its
        // first line. "  -d, --depth N" has 15 characters and gets 10 blanks.
        text += names[i] + QString(column - names[i].size(), u' ') +
                wrapped(QString::fromUtf8(kOptions[i].help), column, kHelpWidth) + u'\n';
    }
    return text + u'\n' + QString::fromUtf8(kAbout);
}
