#include "core/screen_space.h"

#include <cmath>

namespace lumisnap {

QRectF integralRect(const QRectF &rect)
{
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

QRectF displayLocalRect(const QRectF &globalRect, const QRectF &screenFrame)
{
    const QRectF r = globalRect.normalized().intersected(screenFrame);
    if (r.isNull() || r.isEmpty())
        return {};
    // In the global space y grows upwards, so the frame's top edge is its largest y: QRectF's
    // bottom().
    return integralRect(
        QRectF(r.left() - screenFrame.left(), screenFrame.bottom() - r.bottom(), r.width(), r.height()));
}

QRectF globalRectFromDisplayLocal(const QRectF &localRect, const QRectF &screenFrame)
{
    return QRectF(screenFrame.left() + localRect.left(), screenFrame.bottom() - localRect.bottom(),
                  localRect.width(), localRect.height());
}

QPointF displayLocalPoint(QPointF globalPoint, const QRectF &screenFrame)
{
    return {globalPoint.x() - screenFrame.left(), screenFrame.bottom() - globalPoint.y()};
}

QPointF globalPointFromDisplayLocal(QPointF localPoint, const QRectF &screenFrame)
{
    return {screenFrame.left() + localPoint.x(), screenFrame.bottom() - localPoint.y()};
}

QRectF displayLocalBounds(const QRectF &globalRect, const QRectF &screenFrame)
{
    const QRectF r = globalRect.normalized();
    return QRectF(r.left() - screenFrame.left(), screenFrame.bottom() - r.bottom(), r.width(), r.height());
}

QRectF globalRectThroughScreen(const QRect &rootRect, const QRect &screenRootGeometry,
                               const QRectF &screenFrame)
{
    // Pixels per point of this screen, from the pair itself.
    const double scale = screenFrame.width() > 0 && screenRootGeometry.width() > 0
                             ? screenRootGeometry.width() / screenFrame.width()
                             : 1.0;
    // QRect's bottom() is the last row; the rectangle's lower edge lies one row further down.
    const double lowerEdge = double(rootRect.y()) + rootRect.height();
    return QRectF(screenFrame.left() + (rootRect.x() - screenRootGeometry.x()) / scale,
                  screenFrame.bottom() - (lowerEdge - screenRootGeometry.y()) / scale,
                  rootRect.width() / scale, rootRect.height() / scale);
}

bool frameContains(const QRectF &frame, QPointF point)
{
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
           point.y() < frame.bottom();
}

std::optional<ScreenInfo> screenAt(const QList<ScreenInfo> &screens, QPointF point)
{
    for (const ScreenInfo &screen : screens) {
        if (frameContains(screen.frame, point))
            return screen;
    }
    return std::nullopt;
}

double effectiveScale(double scale)
{
    return scale > 0 ? scale : 1.0;
}

QRect qtToRootRect(const QRect &qtRect, const QRect &screenGeometry, double ratio)
{
    const double r = effectiveScale(ratio);
    const QPoint origin = screenGeometry.topLeft();
    const QPointF offset = QPointF(qtRect.topLeft() - origin) * r;
    return QRect(origin + offset.toPoint(), (QSizeF(qtRect.size()) * r).toSize());
}

QRect rootToQtRect(const QRect &rootRect, const QRect &screenGeometry, double ratio)
{
    const double r = effectiveScale(ratio);
    const QPoint origin = screenGeometry.topLeft();
    const QPointF offset = QPointF(rootRect.topLeft() - origin) / r;
    return QRect(origin + offset.toPoint(), (QSizeF(rootRect.size()) / r).toSize());
}

} // namespace lumisnap
