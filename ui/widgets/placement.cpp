#include "ui/widgets/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace {

// The squared distance from the point to the nearest point of the rectangle (0 inside).
qint64 distanceSquared(QPoint p, const QRect& r) {
    const qint64 dx = p.x() < r.left()    ? r.left() - p.x()
                      : p.x() > r.right() ? p.x() - r.right()
                                          : 0;
    const qint64 dy = p.y() < r.top()      ? r.top() - p.y()
                      : p.y() > r.bottom() ? p.y() - r.bottom()
                                           : 0;
    return dx * dx + dy * dy;
}

// The coordinate moved into [low, high - length], or to low when the length does not fit.
int clampInto(int value, int low, int high, int length) {
    return std::max(low, std::min(value, high - length));
}

} // namespace

QPoint onScreen(QPoint stored, QSize frame, const QList<QRect>& screens) {
    const QRect* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        if (screen.contains(stored)) return stored;
        const qint64 d = distanceSquared(stored, screen);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    if (!nearest) return stored;
    return {
        clampInto(stored.x(), nearest->left(), nearest->left() + nearest->width(), frame.width()),
        clampInto(stored.y(), nearest->top(), nearest->top() + nearest->height(), frame.height())};
}

QPoint onScreen(QPoint stored, QSize frame) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    return onScreen(stored, frame, screens);
}
