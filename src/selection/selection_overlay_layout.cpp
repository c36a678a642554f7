#include "selection/selection_overlay_layout.h"

#include <algorithm>
#include <cmath>

namespace lumisnap::overlay {

namespace {

// Antialiased edges reach a little beyond a shape's geometry.
constexpr int edgeSlack = 2;

bool hasArea(const std::optional<QRectF> &rect)
{
    return rect && rect->width() > 0 && rect->height() > 0;
}

QRect outwards(const QRectF &rect, int margin)
{
    return rect.toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

QRegion footprint(const OverlayFrame &frame, const QSizeF &viewSize)
{
    QRegion region;
    if (hasArea(frame.selection)) {
        // The border and the brackets lie on the edges; the brackets are the wider.
        const int reach = int(std::ceil(bracketWidth / 2)) + edgeSlack;
        const QRect outer = outwards(*frame.selection, reach);
        const QRect inner = frame.selection->toAlignedRect().adjusted(reach, reach, -reach, -reach);
        region += QRegion(outer).subtracted(inner.isValid() ? QRegion(inner) : QRegion());
    }
    for (const QRectF &rect : {frame.badge, frame.loupe, frame.readout}) {
        if (!rect.isEmpty())
            region += outwards(rect, edgeSlack);
    }
    if (frame.cursor) {
        const QPoint p = frame.cursor->toPoint();
        const int w = int(std::ceil(viewSize.width()));
        const int h = int(std::ceil(viewSize.height()));
        region += QRect(0, p.y() - edgeSlack, w, 2 * edgeSlack + 1);
        region += QRect(p.x() - edgeSlack, 0, 2 * edgeSlack + 1, h);
    }
    return region;
}

} // namespace

QString badgeText(const QSizeF &selectionSize)
{
    return QStringLiteral("%1 \u00D7 %2")
        .arg(qint64(std::round(selectionSize.width())))
        .arg(qint64(std::round(selectionSize.height())));
}

QRectF badgeRect(const QRectF &selection, const QSizeF &textSize, const QSizeF &viewSize)
{
    const QSizeF size(textSize.width() + badgePaddingWidth, textSize.height() + badgePaddingHeight);
    double x = selection.center().x() - size.width() / 2;
    double y = selection.bottom() + badgeGap;
    if (y + size.height() > viewSize.height() - badgeMargin)
        y = selection.top() - badgeGap - size.height();
    x = std::max(x, badgeMargin);
    x = std::min(x, viewSize.width() - size.width() - badgeMargin);
    return QRectF(QPointF(x, y), size);
}

std::array<std::array<QPointF, 3>, 4> cornerBrackets(const QRectF &selection)
{
    std::array<std::array<QPointF, 3>, 4> brackets;
    const std::array<QPointF, 4> corners{selection.bottomLeft(), selection.bottomRight(), selection.topLeft(),
                                         selection.topRight()};
    for (size_t i = 0; i < corners.size(); ++i) {
        const QPointF c = corners[i];
        const double dx = c.x() == selection.left() ? bracketArm : -bracketArm;
        const double dy = c.y() == selection.top() ? bracketArm : -bracketArm;
        brackets[i] = {QPointF(c.x() + dx, c.y()), c, QPointF(c.x(), c.y() + dy)};
    }
    return brackets;
}

QRectF loupeRect(QPointF pointer, const QSizeF &viewSize)
{
    double x = pointer.x() + loupeOffset;
    if (x + loupeDiameter > viewSize.width())
        x = pointer.x() - loupeOffset - loupeDiameter;
    // Above the pointer, unless that would reach past the top edge.
    double y = pointer.y() - loupeOffset - loupeDiameter;
    if (y < 0)
        y = pointer.y() + loupeOffset;
    return QRectF(x, y, loupeDiameter, loupeDiameter);
}

double pixelsPerPoint(int bitmapWidth, double viewWidth)
{
    return viewWidth > 0 ? bitmapWidth / viewWidth : 1.0;
}

QPointF samplePoint(QPointF pointer, double scale)
{
    return pointer * scale;
}

QRect loupeSampleRect(QPointF pointer, double scale)
{
    const QPointF c = samplePoint(pointer, scale);
    const double side = loupeDiameter / loupeZoom * scale;
    const int left = int(std::floor(c.x() - side / 2));
    const int top = int(std::floor(c.y() - side / 2));
    const int right = int(std::ceil(c.x() + side / 2));
    const int bottom = int(std::ceil(c.y() + side / 2));
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

std::optional<QPoint> readoutPixel(QPointF samplePoint, const QSize &bitmapSize)
{
    if (bitmapSize.width() <= 0 || bitmapSize.height() <= 0)
        return std::nullopt;
    const auto limit = [](double v, int count) {
        return std::clamp(int(std::round(v)), 0, count - 1);
    };
    return QPoint(limit(samplePoint.x(), bitmapSize.width()), limit(samplePoint.y(), bitmapSize.height()));
}

QString readoutText(int red, int green, int blue)
{
    const auto hex = [](int v) {
        return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    };
    return QLatin1Char('#') + hex(red) + hex(green) + hex(blue);
}

QRectF readoutRect(const QRectF &loupe, double textWidth)
{
    const double width = textWidth + readoutPaddingWidth;
    return QRectF(loupe.center().x() - width / 2, loupe.bottom() + readoutGap, width, readoutHeight);
}

QRectF instructionRect(const QSizeF &viewSize)
{
    return QRectF(instructionSideMargin, instructionTop, viewSize.width() - 2 * instructionSideMargin,
                  instructionHeight);
}

QRegion changedRegion(const OverlayFrame &before, const OverlayFrame &after, const QSizeF &viewSize)
{
    QRegion region = footprint(before, viewSize) + footprint(after, viewSize);
    // Where the selection came or went, the dimming changes.
    const QRegion was = hasArea(before.selection) ? QRegion(outwards(*before.selection, 1)) : QRegion();
    const QRegion is = hasArea(after.selection) ? QRegion(outwards(*after.selection, 1)) : QRegion();
    region += was.xored(is);
    return region;
}

} // namespace lumisnap::overlay
