#pragma once
// The command line. The shell has already split it: each argument is one file name (names with
// blanks work). "/U", alone and in any case, erases the settings store instead of starting.

#include <QStringList>

class Prompter;
class SettingsStore;

// True for exactly one argument equal to "/U" in any case; "/U" with more arguments is not it.
bool isEraseOption(const QStringList& args);
// The "/U" option: asks, erases the store on Yes (a failure is ignored). The program then ends
// whatever the answer.
void eraseSettings(SettingsStore& store, Prompter& prompter);
// The files to put in the execution list: the non-empty arguments naming a file that can be opened
// for reading, in order, duplicates kept, each made absolute from the current folder (the list
// and the log show where a file is, and btnDirCopy can open its folder). An argument containing
// a double quote makes the whole list empty.
QStringList commandFiles(const QStringList& args);
