#pragma once
// The order in which names are listed, as file managers list them: case-blind, and a run of
// digits compared by its value ("m2.lzh" before "M10.LZH"). Names that differ only in case or in
// leading zeros still have one fixed order (by their exact text), so a listing never depends on
// the order the folder returned it in.

#include <QString>
#include <QStringList>

bool nameLess(const QString& a, const QString& b);
void sortNames(QStringList& names);
