#pragma once
// The settings record: everything the program keeps between runs, read once at start-up
// (Setting_Load) and written once at close (Setting_Save). One table in settings.cpp names each
// stored key with its default and the field it fills.

#include <QString>
#include <array>
#include <cstdint>

class SettingsStore;

enum Format : int { LZH = 0, ZIP = 1, ARJ = 2, CAB = 3 };
inline constexpr int kFormatCount = 4;

struct FormatRecord {
    bool enabled = false;   // Lzh, Zip, Arj, Cab: files of this format are check targets
    bool available = false; // the archiver library was found at start-up (never stored)
    bool exe = false;       // Lzh_Exe...: self-extracting .EXE files are probed
    bool x = false;         // Lzh_X (LZH only)
    bool lha = false;       // Lzh_Lha (LZH only)
    QString option;         // Lzh_Opt...: options in front of the archive path
    int16_t version = 0;    // the library's version x 100 (never stored)
    QString loadProblem;    // why a library file that is there could not be loaded (never stored)

    friend bool operator==(const FormatRecord&, const FormatRecord&) = default;
};

// How far a check looks into archives inside archives, and the bounds of the descent into one
// archive (a limit reached is a warning: what lies past it is not looked into).
struct NestedLimits {
    int16_t depth = 0;              // Nested_Depth: levels looked into; 0 = none (the default)
    int32_t megabytes = 1024;       // Nested_Bytes: MiB decoded inside the archive's archives
    int32_t members = 100000;       // Nested_Members: members looked into inside them
    int32_t archiveMegabytes = 256; // Nested_Size: MiB of one archive inside another

    friend bool operator==(const NestedLimits&, const NestedLimits&) = default;
};

struct Settings {
    QString Dir_In;
    bool Dir_In_Yuko = true;
    QString Dir_Out;
    bool Dir_Out_Yuko = false;
    std::array<bool, 3> Move{}; // "異常", "無効EXE", "個数不足"
    QString OldDir_In;
    std::array<FormatRecord, kFormatCount> formats; // LZH, ZIP, ARJ, CAB
    QString Font_Name;
    int16_t Font_Size = 10;
    bool Font_Bold = false;
    bool Font_Italic = false;
    int16_t Jobs = 0;          // worker processes of a run; 0 = one a core
    int32_t Check_Limit = 600; // seconds one archive may take; 0 = no limit (a day and more fit)
    NestedLimits nested;

    FormatRecord& operator[](Format f) { return formats[f]; }
    const FormatRecord& operator[](Format f) const { return formats[f]; }

    friend bool operator==(const Settings&, const Settings&) = default;
};

void Setting_Load(Settings& settings, const SettingsStore& store);
// Writes every key into the store; the store's commit() puts them in the file.
void Setting_Save(const Settings& settings, SettingsStore& store);
// Every stored field set to its default, as a first start gives it; the rest is left alone.
void Setting_Defaults(Settings& settings);
