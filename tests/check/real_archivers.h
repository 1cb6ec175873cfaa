#pragma once
// The tests that run the real libraries of the build tree over the archivers' committed fixtures:
// the settings that check every format they hold, and the fixtures.
#include "app/settings.h"
#include "tests/support/paths.h"
#include <QDir>
#include <QStringList>

// LZH, ZIP and ARJ on, with their self-extractors, and the default option texts.
inline Settings realArchiverSettings() {
    Settings settings;
    for (Format f : {LZH, ZIP, ARJ}) {
        settings[f].enabled = true;
        settings[f].exe = true;
    }
    settings[LZH].option = QStringLiteral("t -+ -y1 -gm1");
    settings[ZIP].option = QStringLiteral("-t");
    settings[ARJ].option = QStringLiteral("t -+ -y1 -hm1");
    return settings;
}

// Every archive of the archivers' fixtures (and a self-extractor of each kind; with `text`, a text
// file too), in name order.
inline QStringList fixtureFiles(bool text = true) {
    QStringList patterns{"*.lzh", "*.zip", "*.arj", "*.exe"};
    if (text) patterns << "*.txt";
    QStringList files;
    for (const char* folder : {"unlha", "unzip", "unarj"}) {
        const QDir dir(sourceDir() + QStringLiteral("/tests/archivers/") +
                       QString::fromLatin1(folder) + QStringLiteral("/fixtures"));
        for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}
