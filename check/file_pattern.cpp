/*
 * Joins the name patterns of the formats that are both enabled and available: LZH with x set and
 * ZIP with exe set give *.LZH;*.ZIP;*.EXE;*.X.
 */
#include "check/file_pattern.h"

#include <QStringList>
#include <array>

QString filePattern(const Settings& settings) {
    static constexpr std::array<const char*, kFormatCount> kPatterns{"*.LZH", "*.ZIP", "*.ARJ",
                                                                     "*.CAB"};
    QStringList parts;
    bool anyExe = false;
    // The same index picks the settings record and the pattern, so their orders must match.
    for (int f = LZH; f <= CAB; ++f) {
        const FormatRecord& record = settings.formats[f];
        if (!record.enabled || !record.available) continue;
        parts << QString::fromLatin1(kPatterns[f]);
        // Several formats may want *.EXE, so it is noted here and added once.
        anyExe = anyExe || record.exe;
    }
    if (parts.isEmpty()) return QString::fromLatin1(kNoFilePattern);
    const FormatRecord& lzh = settings[LZH];
    const bool lzhIn = lzh.enabled && lzh.available;
    if (anyExe) parts << QStringLiteral("*.EXE");
    if (lzhIn && lzh.x) parts << QStringLiteral("*.X");
    if (lzhIn && lzh.lha) parts << QStringLiteral("*.LHA");
    return parts.join(u';');
}
