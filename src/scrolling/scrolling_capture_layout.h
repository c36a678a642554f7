#pragma once

#include "core/platform.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

namespace lumisnap {

// The controls panel's content size, in points.
inline constexpr QSizeF controlsPanelSize{440, 340};

// Where the controls panel goes: the bottom-left corner of its frame (global space, points) for
// a frame of `panelSize`, inside `visibleFrame` of the region's screen with a 12-point margin.
// The corners are tried top-right, top-left, bottom-right, bottom-left: the first whose panel
// does not meet `region` wins; failing that, the first that leaves the region's centre
// uncovered; failing that, the top-right one.
QPointF controlsPanelOrigin(const QRectF &visibleFrame, const QRectF &region, const QSizeF &panelSize);

// The outline around a region: its window is the region enlarged by this on every side.
inline constexpr double outlineMargin = 3;

// The dashes of the outline in a window of `windowSize` (points, origin top-left): a border of
// line width 2 along the inside of the window's edge, dashed 7 on and 4 off from the top-left
// corner clockwise, with mitred corners. Each dash is one or more rectangles; together they are
// both what the outline paints and the window's shape. None reaches more than 2 points into the
// window, so the region inside is never covered.
QList<QRectF> outlineDashes(const QSizeF &windowSize);

// The outline's window of `windowSize` (pixels) cut into one strip per side, outlineMargin wide,
// top and bottom across the whole width: together they hold every dash and none reaches into the
// region. Empty for a window too small to have a region inside.
QList<QRect> outlineSides(const QSize &windowSize);

// A rectangle of the global space (points, y up) in Qt's coordinates for top-level windows, on
// the screen that holds its centre (else the main screen).
QRect globalToQtRect(const Platform &platform, const QRectF &globalRect);

} // namespace lumisnap
