#pragma once
// tessarine-check's command line. Every option is one row of the table in options.cpp: its names,
// its value, its text in --help and what it sets, so that the parser, the errors and --help come
// from the same place. Options are read the GNU way (QCommandLineParser): --format=json or
// --format json, -j4 or -j 4, -rv, options before or after the paths, "--" before paths that
// start with "-". Names stay bytes: the arguments come decoded as file names (util/file_name.h).

#include "check/report_writer.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct Options {
    enum class Action { Check, Help, Version } action = Action::Check;
    int16_t depth = 1;
    std::optional<int> jobs;
    std::optional<int> limit;
    std::optional<int> nested;      // --nested[=N]: levels of archives inside archives looked into
    std::optional<QString> formats; // --formats LIST
    std::optional<ReportFormat> report; // --format tsv or json; nothing: text
    QString output;
    QString settingsFile;
    QStringList paths;
    bool verbose = false;
    bool recursive = false;
    QString filesFrom;            // --files-from FILE; "-": standard input
    bool nullSeparated = false;   // --null
    QStringList known;            // --known REPORT, each one given
    std::optional<bool> progress; // --progress, --no-progress; nothing: when stderr is a terminal
    bool members = false;         // --members: every member's fate
};

// The options of `args` (the program's arguments, argv[1] on). Nothing when they are refused,
// with the reason in `error` (one line, without the program's name).
std::optional<Options> parseOptions(const QStringList& args, QString& error);

// The text of --help: the usage line, the options of the table, then what a run does.
QString helpText();
