#pragma once
// Layout is done in twips; this converts at the widget boundary (pixels = twips x dpi / 1440,
// 15 twips a pixel at Qt's 96 logical DPI). A widget keeps the twips it was given, so layout
// arithmetic never loses what a pixel cannot hold (280 twips is 18.67 pixels).

#include <QRect>
#include <QVariant>
#include <QWidget>

inline constexpr int kTwipsPerInch = 1440;

struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect&) const = default;
};
Q_DECLARE_METATYPE(TwipsRect)

inline int twipsToPixels(int twips, const QWidget* w) {
    return twips * w->logicalDpiX() / kTwipsPerInch;
}
inline int pixelsToTwips(int pixels, const QWidget* w) {
    return pixels * kTwipsPerInch / w->logicalDpiX();
}

// The twips a value was given in while they still make its pixels, else the pixels in twips: an
// unmoved or unresized window then writes back exactly the values it was given.
inline int keptTwips(int pixels, int twips, const QWidget* w) {
    return pixels == twipsToPixels(twips, w) ? twips : pixelsToTwips(pixels, w);
}

// Sets the geometry (relative to the parent) in twips and remembers the twips.
inline void setGeometryTwips(QWidget* w, const TwipsRect& r) {
    w->setProperty("twips", QVariant::fromValue(r));
    w->setGeometry(twipsToPixels(r.left, w), twipsToPixels(r.top, w), twipsToPixels(r.width, w),
                   twipsToPixels(r.height, w));
}

// The twips last set, or the pixel geometry converted when none was set.
inline TwipsRect geometryTwips(const QWidget* w) {
    const QVariant v = w->property("twips");
    if (v.canConvert<TwipsRect>()) return v.value<TwipsRect>();
    const QRect g = w->geometry();
    return {pixelsToTwips(g.x(), w), pixelsToTwips(g.y(), w), pixelsToTwips(g.width(), w),
            pixelsToTwips(g.height(), w)};
}

// Names the widget (tests find it by that name) and places it in twips.
template <typename W> W* named(W* widget, const char* name, const TwipsRect& design) {
    widget->setObjectName(QString::fromLatin1(name));
    setGeometryTwips(widget, design);
    return widget;
}

// Changes one side of the twips rectangle, as a layout rule assigns one property at a time.
inline void setTwips(QWidget* w, int TwipsRect::*side, int value) {
    TwipsRect r = geometryTwips(w);
    r.*side = value;
    setGeometryTwips(w, r);
}

// Changes top and height together, as the layout rules place a list.
inline void setTopHeight(QWidget* w, int top, int height) {
    TwipsRect r = geometryTwips(w);
    r.top = top;
    r.height = height;
    setGeometryTwips(w, r);
}
