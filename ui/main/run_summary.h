#pragma once
// The summary of a run that the top bar shows after it, in the forms a FittedLabel picks from,
// longest first: every count ("正常 120 ／ 異常 3 ／ 移動 2 ／ スキップ 1"), then the counts that
// are not zero, then the failed archives alone (the passed ones when none failed). After a stop
// each form but the last also names the entries left unchecked ("異常 3 ／ 未検査 40").
//
// 正常 are the archives that passed whole, スキップ those that passed with files the library
// skipped, 異常 those that failed; 移動 counts those of either kind that went to the output
// folder; 未検査 those a stop left in the list before their check began.

#include "check/check_run.h"
#include <QStringList>

QStringList summaryForms(const RunCounts& counts);
