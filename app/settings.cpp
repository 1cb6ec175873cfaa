#include "app/settings.h"

#include "app/settings_store.h"
#include "util/file_system.h"
#include <limits>
#include <variant>

namespace {

// A folder key's default: the current directory as it is when the key is read, not as it was at
// start-up.
struct CurrentFolder {};

// The field of the record a key fills; its type is the key's type.
using Field = std::variant<bool*, int16_t*, int32_t*, QString*>;

// One stored key: its name, its default (of the field's type, or CurrentFolder for a folder) and
// the field it fills.
struct SettingKey {
    QStringView name;
    std::variant<bool, int16_t, int32_t, QStringView, CurrentFolder> fallback;
    Field (*field)(Settings&);
};

// Every key of the record, in the order a save writes them (the order of the file).
const SettingKey kSettingKeys[] = {
    {u"Lzh", true, [](Settings& s) -> Field { return &s[LZH].enabled; }},
    {u"Zip", false, [](Settings& s) -> Field { return &s[ZIP].enabled; }},
    {u"Arj", true, [](Settings& s) -> Field { return &s[ARJ].enabled; }},
    {u"Cab", true, [](Settings& s) -> Field { return &s[CAB].enabled; }},
    {u"Lzh_Exe", false, [](Settings& s) -> Field { return &s[LZH].exe; }},
    {u"Zip_Exe", false, [](Settings& s) -> Field { return &s[ZIP].exe; }},
    {u"Arj_Exe", false, [](Settings& s) -> Field { return &s[ARJ].exe; }},
    {u"Cab_Exe", false, [](Settings& s) -> Field { return &s[CAB].exe; }},
    {u"Lzh_X", false, [](Settings& s) -> Field { return &s[LZH].x; }},
    {u"Lzh_Lha", false, [](Settings& s) -> Field { return &s[LZH].lha; }},
    {u"Lzh_Opt", u"t -+ -y1 -gm1", [](Settings& s) -> Field { return &s[LZH].option; }},
    {u"Zip_Opt", u"-t", [](Settings& s) -> Field { return &s[ZIP].option; }},
    {u"Arj_Opt", u"t -+ -y1 -hm1", [](Settings& s) -> Field { return &s[ARJ].option; }},
    {u"Cab_Opt", u"-t", [](Settings& s) -> Field { return &s[CAB].option; }},
    {u"Dir_In", CurrentFolder{}, [](Settings& s) -> Field { return &s.Dir_In; }},
    {u"Dir_In_Yuko", true, [](Settings& s) -> Field { return &s.Dir_In_Yuko; }},
    {u"Dir_Out", CurrentFolder{}, [](Settings& s) -> Field { return &s.Dir_Out; }},
    {u"Dir_Out_Yuko", false, [](Settings& s) -> Field { return &s.Dir_Out_Yuko; }},
    {u"OldDir_In", CurrentFolder{}, [](Settings& s) -> Field { return &s.OldDir_In; }},
    // "Move", one blank, the digit: the blank is part of the key.
    {u"Move 0", false, [](Settings& s) -> Field { return &s.Move[0]; }},
    {u"Move 1", false, [](Settings& s) -> Field { return &s.Move[1]; }},
    {u"Move 2", false, [](Settings& s) -> Field { return &s.Move[2]; }},
    {u"Font_Name", u"ＭＳ 明朝", [](Settings& s) -> Field { return &s.Font_Name; }},
    {u"Font_Size", int16_t{10}, [](Settings& s) -> Field { return &s.Font_Size; }},
    {u"Font_Bold", false, [](Settings& s) -> Field { return &s.Font_Bold; }},
    {u"Font_Italic", false, [](Settings& s) -> Field { return &s.Font_Italic; }},
    {u"Jobs", int16_t{0}, [](Settings& s) -> Field { return &s.Jobs; }},
    {u"Check_Limit", int32_t{600}, [](Settings& s) -> Field { return &s.Check_Limit; }},
    {u"Nested_Depth", int16_t{0}, [](Settings& s) -> Field { return &s.nested.depth; }},
    {u"Nested_Bytes", int32_t{1024}, [](Settings& s) -> Field { return &s.nested.megabytes; }},
    {u"Nested_Members", int32_t{100000}, [](Settings& s) -> Field { return &s.nested.members; }},
    {u"Nested_Size", int32_t{256}, [](Settings& s) -> Field { return &s.nested.archiveMegabytes; }},
};

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Spelled out for clang before 17, which deduces no aggregate's arguments itself.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

QString textDefault(const SettingKey& key) {
    if (std::holds_alternative<CurrentFolder>(key.fallback)) return currentFolder();
    return std::get<QStringView>(key.fallback).toString();
}

// A number that does not fit the field's 16 bits gives the default.
int16_t readInt16(const SettingsStore& store, const QString& name, int16_t fallback) {
    const int value = readInt(store, name, fallback);
    const bool fits = value >= std::numeric_limits<int16_t>::min() &&
                      value <= std::numeric_limits<int16_t>::max();
    return fits ? int16_t(value) : fallback;
}

// Fills the key's field from the store; an empty store gives the default.
void loadKey(const SettingKey& key, Settings& settings, const SettingsStore& store) {
    const QString name = key.name.toString();
    std::visit(
        Overloaded{
            [&](bool* b) { *b = readBool(store, name, std::get<bool>(key.fallback)); },
            [&](int16_t* i) { *i = readInt16(store, name, std::get<int16_t>(key.fallback)); },
            [&](int32_t* i) { *i = readInt(store, name, std::get<int32_t>(key.fallback)); },
            [&](QString* text) { *text = store.read(name, textDefault(key)); },
        },
        key.field(settings));
}

void saveKey(const SettingKey& key, Settings& settings, SettingsStore& store) {
    const QString name = key.name.toString();
    std::visit(Overloaded{
                   [&](bool* b) { writeBool(store, name, *b); },
                   [&](int16_t* i) { writeInt(store, name, *i); },
                   [&](int32_t* i) { writeInt(store, name, *i); },
                   [&](QString* text) { store.write(name, *text); },
               },
               key.field(settings));
}

} // namespace

void Setting_Load(Settings& settings, const SettingsStore& store) {
    for (const SettingKey& key : kSettingKeys)
        loadKey(key, settings, store);
}

void Setting_Save(const Settings& settings, SettingsStore& store) {
    // The table's fields are reached through a record they may change; a copy keeps ours as it is.
    Settings record = settings;
    for (const SettingKey& key : kSettingKeys)
        saveKey(key, record, store);
}

void Setting_Defaults(Settings& settings) {
    const SettingsStore empty{QString()};
    Setting_Load(settings, empty);
}
