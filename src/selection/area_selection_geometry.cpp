#include "selection/area_selection_geometry.h"

#include "core/screen_space.h"

#include <algorithm>
#include <cmath>

namespace lumisnap {

QPointF clampToBounds(QPointF point, const QRectF &bounds)
{
    return {std::clamp(point.x(), bounds.left(), bounds.right()),
            std::clamp(point.y(), bounds.top(), bounds.bottom())};
}

QRectF dragRectangle(QPointF start, QPointF current)
{
    return QRectF(QPointF(std::min(start.x(), current.x()), std::min(start.y(), current.y())),
                  QSizeF(std::abs(start.x() - current.x()), std::abs(start.y() - current.y())));
}

bool isLargeEnoughSelection(const QRectF &selection)
{
    return selection.width() > minimumSelectionSide && selection.height() > minimumSelectionSide;
}

QRectF viewRectToGlobal(const QRectF &viewRect, const QSizeF &viewSize, const QRectF &screenFrame)
{
    const double sx = viewSize.width() > 0 ? screenFrame.width() / viewSize.width() : 1.0;
    const double sy = viewSize.height() > 0 ? screenFrame.height() / viewSize.height() : 1.0;
    const QRectF local(viewRect.x() * sx, viewRect.y() * sy, viewRect.width() * sx, viewRect.height() * sy);
    return globalRectFromDisplayLocal(local, screenFrame);
}

QRectF selectedRegion(const QRectF &selection, const QRectF &screenFrame)
{
    const QRectF r = selection.normalized();
    const double left = std::floor(r.left());
    const double top = std::floor(r.top());
    const QRectF whole(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
    return whole.intersected(screenFrame);
}

} // namespace lumisnap
