#pragma once
// The libraries' reasons in Japanese for the window, made from a report's reason identifier and
// parameters as the English ones are (library_report.h), so that the window speaks one language
// while the reports for scripts keep the identifier and the English text.

#include <QString>
#include <QStringList>
#include <optional>

// The Japanese text of a reason with its parameters put in, each shown as a name is
// (util/file_name.h). A reason without a Japanese text (one that only carries a text of its own)
// gives the English one.
QString japaneseReasonText(const QString& id, const QStringList& params);

// The table itself, for the test that holds it to archivers/common/reasons.h: the text of an
// identifier with its {N} placeholders, and every identifier it has.
std::optional<QString> japaneseReasonTemplate(const QString& id);
QStringList japaneseReasonIds();
