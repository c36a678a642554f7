#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

namespace lumisnap::x11 {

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

} // namespace lumisnap::x11
