#pragma once
// The store keys of the window rectangles kept beside the settings record, in twips: the main
// window's and each dialog's. A missing left or top reads as 100, a missing width or height as
// 5000.

#include <QStringView>

struct WindowKeys {
    QStringView left, top, width, height; // width and height are empty for a fixed-size dialog
};

inline constexpr int kWindowPositionDefault = 100;
inline constexpr int kWindowSizeDefault = 5000;

inline constexpr WindowKeys kMainWindowKeys{u"Main_Left", u"Main_Top", u"Main_Width",
                                            u"Main_Height"};
// Normal, minimised or maximised.
inline constexpr QStringView kMainWindowStateKey = u"Main_WindowState";
inline constexpr WindowKeys kOptionKeys{u"Option_Left", u"Option_Top", {}, {}};
inline constexpr WindowKeys kDefaultKeys{u"Default_Left", u"Default_Top", u"Default_Width",
                                         u"Default_Height"};
inline constexpr WindowKeys kAboutKeys{u"About_Left", u"About_Top", {}, {}};
