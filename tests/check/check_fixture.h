#pragma once
// What the tests of Arc_Check and the run driver share: the scripted libraries bound through
// Dll_Check, settings with every format on and the option texts at their defaults, a recording
// host, and the texts of the log lines.
#include "check/arc_check.h"
#include "recording_host.h"
#include "scripted/scripted_archiver.h"
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for the texts the tests compare.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace lines {
inline const QString kLzhProbe = QStringLiteral("　ＬＺＨ確認中です");
inline const QString kZipProbe = QStringLiteral("　ＺＩＰ確認中です");
inline const QString kArjProbe = QStringLiteral("　ＡＲＪ確認中です");
inline const QString kCabProbe = QStringLiteral("　ＣＡＢ確認中です");
inline const QString kLzhCheck = QStringLiteral("　ＬＺＨ検査中です");
inline const QString kZipCheck = QStringLiteral("　ＺＩＰ検査中です");
inline const QString kArjCheck = QStringLiteral("　ＡＲＪ検査中です");
inline const QString kCabCheck = QStringLiteral("　ＣＡＢ検査中です");
inline const QString kLzhFinal = QStringLiteral("　ＬＺＨ最終検査中です");
inline const QString kArjFinal = QStringLiteral("　ＡＲＪ最終検査中です");
inline const QString kPassed = QStringLiteral("　この圧縮ファイルは正常です");
inline const QString kNotTarget = QStringLiteral("　検査対象外です");
inline const QString kNotArchive = QStringLiteral("　圧縮ファイルで無い又は未対応ファイルです");
inline const QString kFinalFailed =
    QStringLiteral("　圧縮ファイルがＣＲＣエラーの可能性があります");
inline const QString kQuickFailed = QStringLiteral("　圧縮ファイルが異常の可能性があります");
inline const QString kBusy = QStringLiteral("　既にDLLが動作中です");
inline const QString kMoving = QStringLiteral("　異常ファイルを移動します");
inline const QString kNotMoved = QStringLiteral("　移動できませんでした");
inline const QString kNotDeleted = QStringLiteral("　削除できませんでした");
inline const QString kChanged =
    QStringLiteral("　検査後にファイルが変更されたため移動しませんでした");
} // namespace lines

class CheckFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = Settings();
        host = RecordingHost();
        Dll_Check(settings, archivers, scriptedDir());
        for (auto& lib : libs)
            lib.reset(); // after Dll_Check: a test sees only the calls of its own check
        for (Format f : {LZH, ZIP, ARJ, CAB})
            settings[f].enabled = true;
        settings[LZH].option = QStringLiteral("t -+ -y1 -gm1");
        settings[ZIP].option = QStringLiteral("-t");
        settings[ARJ].option = QStringLiteral("t -+ -y1 -hm1");
        settings[CAB].option = QStringLiteral("-t");
    }
    void TearDown() override {
        for (auto& lib : libs)
            lib.reset();
    }

    CheckContext context() { return CheckContext{settings, archivers, host}; }

    std::array<ScriptedArchiver, 4> libs{ScriptedArchiver(LZH), ScriptedArchiver(ZIP),
                                         ScriptedArchiver(ARJ), ScriptedArchiver(CAB)};
    Settings settings;
    Archivers archivers;
    RecordingHost host;
};
