#pragma once
// The format switches of a run: which formats and variants are check targets. tessarine-check
// --formats names them for one run instead of the settings' switches, and its summary counts the
// archives that were not checked because a switch is off.

#include "app/settings.h"
#include <QString>
#include <QStringView>

// The names a list may hold, in the order --help gives them: "lzh", "lha" (.LHA files as LZH),
// "x" (.X files as LZH), "zip", "arj", "lzh-exe", "zip-exe", "arj-exe" (self-extractors), "all".
QStringList formatSwitchNames();

// Switches on exactly the formats and variants of a comma-separated list of those names, and
// every other one off; a variant switches its format on too. Returns the first name that is not
// one of them (the settings unchanged), or nothing.
std::optional<QString> applyFormatList(Settings& settings, QStringView list);

// Whether the archive at `path` is of a format or variant that is switched off while its library
// is there: one that the settings' switches kept from being checked, for the summary.
bool formatSwitchedOff(const QString& path, const Settings& settings);
