#pragma once
// The file pattern of the source file list, built from the settings (the rule of Pattern_Make).
// The window and tessarine-check both list a folder under it (util/name_pattern.h), so a folder
// given to the command lists exactly the files the window's file list shows.

#include "app/settings.h"
#include <QString>

// The placeholder that matches no ordinary file, used when no format qualifies.
inline constexpr const char* kNoFilePattern = "abcdzyxw.___";

// "*.LZH;*.ARJ"-style patterns joined by ";", or kNoFilePattern.
QString filePattern(const Settings& settings);
