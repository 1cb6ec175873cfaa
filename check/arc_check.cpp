#include "check/arc_check.h"

#include "archivers/common/result_codes.h"
#include "check/archive_result.h"
#include "check/library_report.h"
#include "check/nested_descent.h"
#include "check/relocation.h"
#include "check/result_msg.h"
#include "util/file_name.h"
#include "util/path.h"

namespace {

struct FormatTexts {
    const char16_t* probe;
    const char16_t* check;
    const char16_t* final;
    const char16_t* busy;
};

constexpr std::array<FormatTexts, kFormatCount> kTexts{{
    {u"　ＬＺＨ確認中です", u"　ＬＺＨ検査中です", u"　ＬＺＨ最終検査中です",
     u"現在UNLHA.DLLは使用中です"},
    {u"　ＺＩＰ確認中です", u"　ＺＩＰ検査中です", u"　ＺＩＰ最終検査中です",
     u"現在UNZIP.DLLは使用中です"},
    {u"　ＡＲＪ確認中です", u"　ＡＲＪ検査中です", u"　ＡＲＪ最終検査中です",
     u"現在UNARJ.DLLは使用中です"},
    {u"　ＣＡＢ確認中です", u"　ＣＡＢ検査中です", u"　ＣＡＢ最終検査中です",
     u"現在CAB.DLLは使用中です"},
}};

class ArchiveCheck {
  public:
    ArchiveCheck(const QString& path, int16_t depth, const Settings& settings,
                 const Archivers& archivers, ArchiveHost& host, QByteArray* report,
                 bool everyMember)
        : path_(path), depth_(depth), settings_(settings), archivers_(archivers), host_(host),
          report_(report), everyMember_(everyMember) {}

    int16_t run() {
        const QString ext = Ext_Get(path_.toUpper());
        log(QStringLiteral("[ ") + displayName(Path_Short(path_)) + QStringLiteral(" ]"));
        if (ext == u".LZH" && usable(LZH)) {
            sequence(LZH);
        } else if (ext == u".LHA" && usable(LZH) && settings(LZH).lha) {
            sequence(LZH);
        } else if (ext == u".ZIP" && usable(ZIP)) {
            sequence(ZIP);
        } else if (ext == u".ARJ" && usable(ARJ)) {
            sequence(ARJ);
        } else if (ext == u".CAB" && usable(CAB)) {
            sequence(CAB);
        } else if (ext == u".EXE") {
            for (Format f : {LZH, ZIP, ARJ, CAB}) {
                if (!found_ && usable(f) && settings(f).exe) probe(f);
            }
            if (!found_) code_ = -2;
        } else if (ext == u".X") {
            if (usable(LZH) && settings(LZH).x) probe(LZH);
            if (!found_) code_ = -2;
        }
        return code_;
    }

  private:
    const FormatRecord& settings(Format f) const { return settings_[f]; }
    // A library that was not loaded is never called, whatever the record says.
    bool usable(Format f) const {
        return settings(f).enabled && settings(f).available && archivers_[f].loaded();
    }
    void log(const QString& line) { host_.AddExec(line); }

    // The format sequence: the check the depth asks for, then at depth 2 the final check.
    void sequence(Format f) {
        const Archiver& lib = archivers_[f];
        log(QString::fromUtf16(kTexts[f].check));
        if (depth_ == 0) {
            code_ = lib.checkArchive(path_, 2) == 0 ? -4 : 0;
            return;
        }
        if (lib.getRunning() == 0) {
            // Looking into archives inside the archive: the library hands the descent the members
            // it decodes, for this test alone.
            std::unique_ptr<NestedDescent> descent;
            if (nestingOn(settings_) && lib.canTap()) {
                descent = std::make_unique<NestedDescent>(settings_, archivers_);
                lib.setMemberTap(descent->tap());
            }
            code_ = lib.command(settings(f).option + u' ' + path_, report_, everyMember_);
            if (descent) lib.setMemberTap(nullptr);
        } else {
            host_.showBusy(QString::fromUtf16(kTexts[f].busy));
            code_ = arc::returned(arc::kBusy);
        }
        if (depth_ == 2 && code_ >= 0) {
            log(QString::fromUtf16(kTexts[f].final));
            if (lib.checkArchive(path_, 2) == 0) code_ = -3;
        }
    }

    // The probe of a self-extractor: only a recognising library checks it.
    void probe(Format f) {
        log(QString::fromUtf16(kTexts[f].probe));
        if (archivers_[f].checkArchive(path_, 0) != 1) return;
        found_ = true;
        sequence(f);
    }

    const QString& path_;
    const int16_t depth_;
    const Settings& settings_;
    const Archivers& archivers_;
    ArchiveHost& host_;
    QByteArray* report_;
    bool everyMember_;
    int16_t code_ = -1;
    bool found_ = false;
};

} // namespace

int16_t Arc_Test(const QString& path, int16_t depth, const Settings& settings,
                 const Archivers& archivers, ArchiveHost& host, QByteArray* report,
                 bool everyMember) {
    return ArchiveCheck(path, depth, settings, archivers, host, report, everyMember).run();
}

int16_t Arc_Verdict(const QString& path, int16_t depth, int16_t code, const Settings& settings,
                    const MoveFolder& out, LogSink& log, const std::optional<FileIdentity>& checked,
                    VerdictDetail* detail, const QByteArray& shownReport,
                    const QByteArray& report) {
    const bool relocate = Relocate_Decide(code, depth, settings);
    // A failure inside an archive inside the archive: the result line names the path to it.
    const ReportFailure failure = code < 0 ? reportFailure(report) : ReportFailure();
    int16_t verdict = 0;
    if (!failure.nested) {
        verdict = Result_Msg(code, log);
    } else {
        ArchiveResult failed;
        failed.member = failure.member;
        failed.inside = failure.inside;
        log.AddExec(QStringLiteral("　") + displayName(Path_Short(path)) + u" -> "_qs +
                    memberPath(failed) + Result_Line(code));
        verdict = 1; // an inner failure is a library code: the archive failed
    }
    for (const QString& line : reportLines(shownReport))
        log.AddExec(QStringLiteral("　　") + line);
    VerdictDetail d{verdict != 0, {}};
    const int16_t final =
        relocate ? Relocate(path, verdict, out, log, checked, &d.movedTo) : verdict;
    // One that passed but stays in the list (skipped files, refused as changed after its check)
    // counts as it is shown: failed.
    d.failed = d.failed || final != 0;
    if (detail) *detail = d;
    return final;
}

std::optional<Format> formatOfCheckLine(QStringView line) {
    for (Format f : {LZH, ZIP, ARJ, CAB})
        if (line == QStringView(kTexts[f].check)) return f;
    return std::nullopt;
}

int16_t Arc_Check(const QString& path, int16_t depth, const CheckContext& context) {
    int16_t code = -1;
    const std::optional<FileIdentity> checked = identityAround(path, [&] {
        code = Arc_Test(path, depth, context.settings, context.archivers, context.host);
        return mayBeMoved(code, depth);
    });
    return Arc_Verdict(path, depth, code, context.settings, outputFolder(context.settings, depth),
                       context.host, checked);
}
