#include "check/format_switches.h"

#include "util/path.h"
#include <QStringList>
#include <optional>
#include <vector>

namespace {

struct Switch {
    const char16_t* name;
    Format format;
    bool FormatRecord::*variant; // null: the format's own switch
    const char16_t* key;         // its key in the settings file
    const char16_t* extension;   // of the files it makes check targets
};

constexpr Switch kSwitches[] = {
    {u"lzh", LZH, nullptr, u"Lzh", u".LZH"},
    {u"lha", LZH, &FormatRecord::lha, u"Lzh_Lha", u".LHA"},
    {u"x", LZH, &FormatRecord::x, u"Lzh_X", u".X"},
    {u"zip", ZIP, nullptr, u"Zip", u".ZIP"},
    {u"arj", ARJ, nullptr, u"Arj", u".ARJ"},
    {u"cab", CAB, nullptr, u"Cab", u".CAB"},
    {u"lzh-exe", LZH, &FormatRecord::exe, u"Lzh_Exe", u".EXE"},
    {u"zip-exe", ZIP, &FormatRecord::exe, u"Zip_Exe", u".EXE"},
    {u"arj-exe", ARJ, &FormatRecord::exe, u"Arj_Exe", u".EXE"},
    {u"cab-exe", CAB, &FormatRecord::exe, u"Cab_Exe", u".EXE"},
};

bool isOn(const Switch& s, const Settings& settings) {
    const FormatRecord& r = settings.formats[s.format];
    return r.enabled && (!s.variant || r.*s.variant);
}

// The switches of the file's extension whose library is there.
std::vector<const Switch*> switchesOf(const QString& path, const Settings& settings) {
    const QString ext = Ext_Get(path.toUpper());
    std::vector<const Switch*> found;
    for (const Switch& s : kSwitches)
        if (ext == QStringView(s.extension) && settings.formats[s.format].available)
            found.push_back(&s);
    return found;
}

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

QStringList switchesOff(const QString& path, const Settings& settings) {
    const std::vector<const Switch*> switches = switchesOf(path, settings);
    QStringList names;
    for (const Switch* s : switches) {
        if (isOn(*s, settings)) return {};
        names << QString::fromUtf16(s->name);
    }
    return names;
}

bool formatSwitchedOff(const QString& path, const Settings& settings) {
    return !switchesOff(path, settings).isEmpty();
}

QString formatListWith(const Settings& settings, const QStringList& names) {
    QStringList list;
    for (const Switch& s : kSwitches) {
        const QString name = QString::fromUtf16(s.name);
        // A variant's name turns its format on too: the format's own name is not needed then.
        if (isOn(s, settings) || names.contains(name)) list << name;
    }
    return list.join(u',');
}

QStringList settingsKeysFor(const QStringList& names, const Settings& settings) {
    QStringList keys;
    for (const Switch& s : kSwitches) {
        if (!names.contains(QString::fromUtf16(s.name))) continue;
        // A variant needs its format's own switch as well.
        for (const Switch& own : kSwitches) {
            const QString key = QString::fromUtf16(own.key) + QStringLiteral("=True");
            if (own.format == s.format && !own.variant && !settings.formats[s.format].enabled &&
                !keys.contains(key))
                keys << key;
        }
        if (s.variant) keys << QString::fromUtf16(s.key) + QStringLiteral("=True");
    }
    return keys;
}
