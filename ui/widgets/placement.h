#pragma once
// Where a window is put back at start-up. The main window and the dialogs store the position of
// their frame (title bar included) and restore it before they are first shown, so the window
// manager puts the frame there: what is stored is what is restored, with or without a window
// manager. The one correction: a position on no screen (a monitor since removed, a file edited by
// hand) would hide the window, so it comes onto the nearest screen.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// `stored` (the frame's top-left corner) unchanged when it lies on one of the screens; otherwise
// on the screen nearest to it, moved only as far as a frame of `frame` size must go to lie whole
// on that screen (with its top-left corner at the screen's when it is larger than the screen).
QPoint onScreen(QPoint stored, QSize frame, const QList<QRect>& screens);
// The same over the available areas of the screens there are now.
QPoint onScreen(QPoint stored, QSize frame);
