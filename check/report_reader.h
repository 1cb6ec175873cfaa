#pragma once
// Reads back the reports report_writer.h writes: a TSV row or a JSON line back to its archive's
// fields. tessarine-check --known reads an earlier run's report with it; the tests read every
// report the program writes with it. A TSV report's header row names its columns, so a report
// with columns added at its end still reads; JSON keys are found by name and unknown ones left.

#include "check/report_writer.h"
#include <QByteArrayView>
#include <QStringList>
#include <optional>

class ReportReader {
  public:
    // A JSON Lines report, or a TSV one whose columns the header row names.
    explicit ReportReader(ReportFormat format) : format_(format) {}

    // Which format a report is, from its first line: TSV starts with its header row (a "path"
    // column first), JSON Lines with "{". Nothing for another line.
    static std::optional<ReportFormat> formatOf(QByteArrayView firstLine);

    // The archive of one line (without its newline). For TSV the first line read must be the
    // header row, which gives nothing. Nothing too for a line that is not exactly a record: a
    // field that does not read back, a missing path or verdict, a verdict or format unknown.
    std::optional<ArchiveResult> read(QByteArrayView line);

    // The TSV columns named by the header row read so far.
    const QStringList& columns() const { return columns_; }

  private:
    ReportFormat format_;
    QStringList columns_;
};

// Undoes the TSV escapes of report_writer.h (\\ \t \n \r \" \xNN \uNNNN); nothing for a lone
// backslash, an unknown escape, a bad \xNN or \uNNNN, or a raw tab, newline, carriage return or
// double quote. \xNN is the byte NN, \uNNNN the character in UTF-8: the bytes are the name's.
std::optional<QString> tsvUnescape(QByteArrayView cell);
