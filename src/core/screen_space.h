#pragma once

#include "core/platform.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>

namespace lumisnap {

// Every conversion between the program's two screen spaces lives here.
//
// The one conversion between root coordinates (pixels, origin at the top-left of the root
// window, y down) and the global space (points, origin at the bottom-left corner of the
// primary screen, y up). Points are pixels divided by the primary screen's scale.
class GlobalSpace {
public:
    GlobalSpace() = default;
    GlobalSpace(const QRect &primaryRootGeometry, double scale)
        : m_primary(primaryRootGeometry), m_scale(scale > 0 ? scale : 1.0)
    {
    }

    QPointF toGlobal(const QPointF &rootPoint) const
    {
        return {(rootPoint.x() - m_primary.x()) / m_scale, (bottom() - rootPoint.y()) / m_scale};
    }
    QPointF toRoot(const QPointF &globalPoint) const
    {
        return {globalPoint.x() * m_scale + m_primary.x(), bottom() - globalPoint.y() * m_scale};
    }
    QRectF toGlobal(const QRectF &rootRect) const
    {
        const QPointF bottomLeft = toGlobal(QPointF(rootRect.left(), rootRect.top() + rootRect.height()));
        return {bottomLeft, rootRect.size() / m_scale};
    }
    QRectF toRoot(const QRectF &globalRect) const
    {
        const QPointF topLeft = toRoot(QPointF(globalRect.left(), globalRect.top() + globalRect.height()));
        return {topLeft, globalRect.size() * m_scale};
    }

private:
    // The primary screen's bottom edge in root coordinates (exclusive: one past the last row).
    double bottom() const { return double(m_primary.y()) + m_primary.height(); }

    QRect m_primary;
    double m_scale = 1.0;
};

// A rectangle of the global space seen from a screen's top-left corner, y down, in points, made
// integral (the smallest rectangle with integer edges that holds it); null when the two do not
// meet. This is how a screen's own pixels are addressed, before its backing scale.
QRectF displayLocalRect(const QRectF &globalRect, const QRectF &screenFrame);
// The reverse: a rectangle local to the screen (points, top-left origin, y down) in the global space.
QRectF globalRectFromDisplayLocal(const QRectF &localRect, const QRectF &screenFrame);

// A point of the global space seen from a screen's top-left corner (points, y down), and back.
// Neither is clipped to the screen.
QPointF displayLocalPoint(QPointF globalPoint, const QRectF &screenFrame);
QPointF globalPointFromDisplayLocal(QPointF localPoint, const QRectF &screenFrame);
// A rectangle of the global space seen from a screen's top-left corner (points, y down), exact and
// not clipped: a window reaching past the screen's edge keeps its full size.
QRectF displayLocalBounds(const QRectF &globalRect, const QRectF &screenFrame);

// The smallest rectangle with integer edges that holds `rect`.
QRectF integralRect(const QRectF &rect);

// Half-open containment: the left and bottom edges belong to a frame, the right and top do not,
// so that a point on the edge between two screens belongs to exactly one of them.
bool frameContains(const QRectF &frame, QPointF point);

// The first screen, in the given order, whose frame holds `point` (global space).
std::optional<ScreenInfo> screenAt(const QList<ScreenInfo> &screens, QPointF point);

// A screen's backing scale, with nonsense values read as 1.
double effectiveScale(double scale);

// A rectangle in Qt's device-independent coordinates on a screen whose origin Qt keeps in native
// pixels (`screenGeometry`, as QScreen::geometry reports it) and whose device pixel ratio is
// `ratio`, in X11 root pixels.
QRect qtToRootRect(const QRect &qtRect, const QRect &screenGeometry, double ratio);
// A root-pixel rectangle in Qt's device-independent coordinates on the same screen.
QRect rootToQtRect(const QRect &rootRect, const QRect &screenGeometry, double ratio);

// A rectangle of the global space in root pixels, measured from `screen` (its frame in both
// spaces gives the offset and the scale); not clipped to the screen. And the reverse: a root
// rectangle keeps its offset from the screen's root geometry, in that screen's points, from the
// screen's frame, so screens whose root tops do not line up each place their own windows.
QRectF rootRectOnScreen(const QRectF &globalRect, const ScreenInfo &screen);
QRectF globalRectOnScreen(const QRectF &rootRect, const ScreenInfo &screen);

// Where a top-level window must go, in Qt's coordinates, to cover `globalRect`: measured from the
// screen of `screens` that holds the rectangle's centre (else the first screen), and placed on the
// Qt screen of the same name (else the primary one). Needs a QGuiApplication.
QRect qtWindowRectFromGlobal(const QRectF &globalRect, const QList<ScreenInfo> &screens);
// The reverse: the global rectangle a top-level window covers.
QRectF globalRectFromQtWindow(const QRect &qtRect, const QList<ScreenInfo> &screens);

} // namespace lumisnap
