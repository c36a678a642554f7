#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace lumisnap {

// The drag arithmetic of an area selection, in a view's own coordinates (points, origin at the
// top-left corner of the screen's overlay, y down).

// A selection must be larger than this in both directions; a smaller one cancels.
inline constexpr double minimumSelectionSide = 4.0;

// `point` limited to `bounds`, edges included.
QPointF clampToBounds(QPointF point, const QRectF &bounds);

// The rectangle spanned by the drag's start and its current point (non-negative size).
QRectF dragRectangle(QPointF start, QPointF current);

// Whether a finished drag selects something: both sides strictly larger than the minimum.
bool isLargeEnoughSelection(const QRectF &selection);

// A rectangle of an overlay of `viewSize` that covers the screen whose frame is `screenFrame`, in
// the global space. The overlay's size matches the frame wherever Qt scales the screen as the
// platform does; otherwise its coordinates are stretched onto the frame.
QRectF viewRectToGlobal(const QRectF &viewRect, const QSizeF &viewSize, const QRectF &screenFrame);

// The region handed on for a selection in the global space: standardised, grown outwards to whole
// points and cut to the screen's frame.
QRectF selectedRegion(const QRectF &selection, const QRectF &screenFrame);

} // namespace lumisnap
