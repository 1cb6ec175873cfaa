#pragma once
// Where tests find their fixtures, the shared corpus and the built libraries.
#include <QString>

inline QString sourceDir() {
    return QStringLiteral(TESSARINE_SOURCE_DIR);
}
inline QString buildDir() {
    return QStringLiteral(TESSARINE_BUILD_DIR);
}
inline QString archiverDir() {
    return buildDir() + QStringLiteral("/lib/tessarine");
}
// ../shared/corpus beside the repository; tests that read it skip with a reason when it is absent.
inline QString corpusDir() {
    return sourceDir() + QStringLiteral("/../shared/corpus");
}
