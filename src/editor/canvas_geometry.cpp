#include "editor/canvas_geometry.h"

#include <algorithm>

namespace lumisnap {

namespace {

QRectF within(const QRectF &outer, const QRectF &fraction)
{
    return QRectF(outer.x() + fraction.x() * outer.width(), outer.y() + fraction.y() * outer.height(),
                  fraction.width() * outer.width(), fraction.height() * outer.height());
}

} // namespace

QPointF CanvasGeometry::normalized(QPointF p) const
{
    if (sourceRect.width() <= 0 || sourceRect.height() <= 0)
        return {};
    return QPointF(std::clamp((p.x() - sourceRect.x()) / sourceRect.width(), 0.0, 1.0),
                   std::clamp((p.y() - sourceRect.y()) / sourceRect.height(), 0.0, 1.0));
}

QPointF CanvasGeometry::canvasPoint(QPointF p) const
{
    return QPointF(sourceRect.x() + p.x() * sourceRect.width(), sourceRect.y() + p.y() * sourceRect.height());
}

bool CanvasGeometry::isOnSource(QPointF p) const
{
    return sourceRect.width() > 0 && sourceRect.height() > 0 && p.x() >= sourceRect.left() &&
           p.x() <= sourceRect.right() && p.y() >= sourceRect.top() && p.y() <= sourceRect.bottom();
}

CanvasGeometry canvasGeometry(QSizeF area, QSizeF raster, const QRectF &sourceFrame,
                              const QRectF &contentFrame, double cornerRadiusFraction, QSizeF basePixels)
{
    CanvasGeometry g;
    if (raster.width() > 0 && raster.height() > 0) {
        const double k0 = 0.92 * std::min(area.width() / raster.width(), area.height() / raster.height());
        const QSizeF size = raster * k0;
        g.imageRect =
            QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
    }
    g.sourceRect = within(g.imageRect, sourceFrame);
    g.contentRect = within(g.imageRect, contentFrame);
    g.contentCornerRadius = cornerRadiusFraction * g.imageRect.width();
    g.viewScale = g.sourceRect.width() / std::max(1.0, basePixels.width());
    return g;
}

} // namespace lumisnap
