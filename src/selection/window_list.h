#pragma once

#include "core/platform.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

namespace lumisnap {

// One window the user can pick in a window capture.
struct WindowInfo {
    quint32 id = 0;      // the window's number in the platform's window list; what a pick reports
    QString ownerName;   // the owning program's name, "Window" when the list gives none
    QString title;       // empty when the list gives none
    QRectF globalBounds; // frame included, global space, points

    friend bool operator==(const WindowInfo &, const WindowInfo &) = default;
};

// One screen seen in both spaces: where its pixels lie on the root window, and its frame in the
// global space.
struct WindowDisplaySpace {
    QRect rootGeometry; // root coordinates, pixels
    QRectF frame;       // global space, points

    friend bool operator==(const WindowDisplaySpace &, const WindowDisplaySpace &) = default;
};

// Windows no larger than this (points) on either side are not offered.
inline constexpr double minimumSelectableWindowSide = 40;
// The owner name of a window whose program the list does not name.
QString unnamedWindowOwner();

// One space per screen that has a display number, in the platform's screen order.
QList<WindowDisplaySpace> loadDisplaySpaces(const Platform &platform);

// The windows the user can pick, front to back: ordinary windows (layer 0) that are on screen,
// larger than minimumSelectableWindowSide on both sides and not this program's own. Empty when
// the platform lists none.
QList<WindowInfo> loadSelectableWindows(const Platform &platform);

// A root rectangle in the global space, through the screen that holds its centre, else the
// first screen it meets; unchanged (as points equal to pixels) when it meets no screen.
QRectF toGlobalBounds(const QRect &rootBounds, const QList<WindowDisplaySpace> &spaces);

// The first window of `windows` (front to back) whose bounds hold `point` (global space): the
// frontmost window under the point.
std::optional<WindowInfo> windowAt(const QList<WindowInfo> &windows, QPointF point);

} // namespace lumisnap
