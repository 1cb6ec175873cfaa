#pragma once
// The format switches of a run: which formats and variants are check targets. tessarine-check
// --formats names them for one run instead of the settings' switches, and its summary counts the
// archives that were not checked because a switch is off.

#include "app/settings.h"
#include <QString>
#include <QStringView>

// The names a list may hold, in the order --help gives them: "lzh", "lha" (.LHA files as LZH),
// "x" (.X files as LZH), "zip", "arj", "cab", "lzh-exe", "zip-exe", "arj-exe", "cab-exe"
// (self-extractors), "all".
QStringList formatSwitchNames();

// Switches on exactly the formats and variants of a comma-separated list of those names, and
// every other one off; a variant switches its format on too. Returns the first name that is not
// one of them (the settings unchanged), or nothing.
std::optional<QString> applyFormatList(Settings& settings, QStringView list);

// The switches that keep the archive at `path` from being checked while its library is there:
// for a .ZIP with ZIP off {"zip"}, for a .LHA with .LHA files off {"lha"}, for an .EXE when no
// self-extractor switch of an available library is on, each of them. Empty when the archive is a
// check target, or no library of its extension is there, or it is no archive's extension, or an
// .EXE that some library probes (one it does not recognise is not switched off, it failed).
QStringList switchesOff(const QString& path, const Settings& settings);
// Whether switchesOff() names any: an archive the settings' switches kept from being checked.
bool formatSwitchedOff(const QString& path, const Settings& settings);

// The --formats list that checks what the settings switch on and the switches `names` too: the
// hint of tessarine-check's summary ("lzh,arj,zip").
QString formatListWith(const Settings& settings, const QStringList& names);
// The settings file's keys that switch on `names` ("Zip=True"; a variant's format key too, when
// that format is off).
QStringList settingsKeysFor(const QStringList& names, const Settings& settings);
