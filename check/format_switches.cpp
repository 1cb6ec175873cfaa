#include "check/format_switches.h"

#include "util/path.h"
#include <QStringList>
#include <optional>

namespace {

struct Switch {
    const char16_t* name;
    Format format;
    bool FormatRecord::*variant; // null: the format's own switch
};

constexpr Switch kSwitches[] = {
    {u"lzh", LZH, nullptr},
    {u"lha", LZH, &FormatRecord::lha},
    {u"x", LZH, &FormatRecord::x},
    {u"zip", ZIP, nullptr},
    {u"arj", ARJ, nullptr},
    {u"lzh-exe", LZH, &FormatRecord::exe},
    {u"zip-exe", ZIP, &FormatRecord::exe},
    {u"arj-exe", ARJ, &FormatRecord::exe},
};

const QString kAll = QStringLiteral("all");

} // namespace

QStringList formatSwitchNames() {
    QStringList names;
    for (const Switch& s : kSwitches)
        names << QString::fromUtf16(s.name);
    return names << kAll;
}

std::optional<QString> applyFormatList(Settings& settings, QStringView list) {
    Settings chosen = settings;
    for (const Switch& s : kSwitches) {
        chosen[s.format].enabled = false;
        if (s.variant) chosen[s.format].*s.variant = false;
    }
    for (const QStringView name : list.split(u',')) {
        bool known = false;
        for (const Switch& s : kSwitches) {
            if (name != QStringView(s.name) && name != kAll) continue;
            known = true;
            chosen[s.format].enabled = true;
            if (s.variant) chosen[s.format].*s.variant = true;
        }
        if (!known) return name.toString();
    }
    settings = chosen;
    return std::nullopt;
}

bool formatSwitchedOff(const QString& path, const Settings& settings) {
    const auto off = [&settings](Format f, bool FormatRecord::*variant) {
        const FormatRecord& r = settings.formats[f];
        return r.available && !(r.enabled && (!variant || r.*variant));
    };
    const QString ext = Ext_Get(path.toUpper());
    if (ext == u".LZH") return off(LZH, nullptr);
    if (ext == u".LHA") return off(LZH, &FormatRecord::lha);
    if (ext == u".X") return off(LZH, &FormatRecord::x);
    if (ext == u".ZIP") return off(ZIP, nullptr);
    if (ext == u".ARJ") return off(ARJ, nullptr);
    if (ext == u".EXE")
        return off(LZH, &FormatRecord::exe) || off(ZIP, &FormatRecord::exe) ||
               off(ARJ, &FormatRecord::exe);
    return false;
}
