// libFuzzer target: the reports' lines and the names people read, over names of any bytes. However
// an archive, a member or a reason is named, a report's line stays one line of valid UTF-8 with
// all its fields, and neither it nor a shown name holds a character that acts instead of being
// read (a line break, a control character, a bidirectional or invisible format character).
#include "check/report_writer.h"
#include "util/file_name.h"

#include <QByteArrayView>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Whether the text holds a character that must never reach a reader as it is, but for the tab
// that TSV separates its fields with.
bool holdsActing(const QString& text, bool tabs) {
    for (const char32_t c : text.toUcs4())
        if (isActingCharacter(c) && !(tabs && c == U'\t')) return true;
    return false;
}

// A name as the file system or a library's report may give it: any bytes.
QString name(FuzzedDataProvider& input) {
    const std::string bytes = input.ConsumeRandomLengthString(256);
    return decodeFileName(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

void checkLine(const QByteArray& line, ReportFormat format) {
    require(QByteArrayView(line).isValidUtf8());
    require(line.endsWith('\n') && line.count('\n') == 1 && !line.contains('\r'));
    const QString text = QString::fromUtf8(line.chopped(1));
    require(!holdsActing(text, format == ReportFormat::Tsv));
    if (format == ReportFormat::Tsv) require(text.count(u'\t') == reportFields().size() - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    ArchiveResult result;
    result.path = name(input);
    result.member = name(input);
    result.reason = name(input);
    result.movedTo = name(input);
    result.result = name(input);
    result.verdict = ArchiveVerdict(input.ConsumeIntegralInRange(0, 3));
    if (input.ConsumeBool()) result.code = input.ConsumeIntegral<int16_t>();
    if (input.ConsumeBool()) result.seconds = input.ConsumeFloatingPoint<double>();
    checkLine(reportLine(result, ReportFormat::Tsv), ReportFormat::Tsv);
    checkLine(reportLine(result, ReportFormat::Json), ReportFormat::Json);

    const QString shown = displayName(result.path);
    require(shown.isValidUtf16() && !holdsActing(shown, false));
    return 0;
}
