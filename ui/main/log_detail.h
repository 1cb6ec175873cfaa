#pragma once
// The detail of a failure: beside the log list's caption, the library's report on the archive
// whose log line, or whose execution-list entry, is selected: which member failed and why. The
// log's lines stay as they are.

#include "check/archive_result.h"
#include <QStringList>

// The forms of the detail line, longest first (FittedLabel): the archive's name, the member and
// the reason; the member and the reason (cut off at its end where even that does not fit). None
// for an archive without a reason.
QStringList detailForms(const ArchiveResult& result);
