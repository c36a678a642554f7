#include "scrolling/scrolling_capture_layout.h"

#include "core/screen_space.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>

namespace lumisnap {

QPointF controlsPanelOrigin(const QRectF &visibleFrame, const QRectF &region, const QSizeF &panelSize)
{
    constexpr double margin = 12;
    const QRectF &v = visibleFrame;
    const double w = panelSize.width();
    const double h = panelSize.height();
    const double left = v.left() + margin;
    const double bottom = v.top() + margin; // the global space grows upwards: QRectF's top is the bottom edge
    const double right = std::max(left, v.right() - w - margin);
    const double top = std::max(bottom, v.bottom() - h - margin);
    const std::array<QPointF, 4> candidates{QPointF(right, top), QPointF(left, top), QPointF(right, bottom),
                                            QPointF(left, bottom)};
    const auto panelAt = [&](QPointF origin) {
        return QRectF(origin, panelSize);
    };
    for (const QPointF &origin : candidates) {
        if (!panelAt(origin).intersects(region))
            return origin;
    }
    for (const QPointF &origin : candidates) {
        if (!panelAt(origin).contains(region.center()))
            return origin;
    }
    return candidates.front();
}

QList<QRectF> outlineDashes(const QSizeF &windowSize)
{
    constexpr double lineWidth = 2;
    constexpr double half = lineWidth / 2;
    constexpr double on = 7;
    constexpr double off = 4;
    QList<QRectF> dashes;
    const double w = windowSize.width();
    const double h = windowSize.height();
    if (w < lineWidth || h < lineWidth)
        return dashes;

    // The stroke's centre line, clockwise from the top-left corner: each side as a start point, a
    // direction and a length.
    struct Side {
        QPointF start;
        QPointF direction;
        double length;
    };
    const double innerW = w - lineWidth;
    const double innerH = h - lineWidth;
    const std::array<Side, 4> sides{
        Side{{half, half}, {1, 0}, innerW}, Side{{w - half, half}, {0, 1}, innerH},
        Side{{w - half, h - half}, {-1, 0}, innerW}, Side{{half, h - half}, {0, -1}, innerH}};
    const double perimeter = 2 * (innerW + innerH);

    // A piece of the centre line from arc length a to b on one side, thickened to the line width.
    const auto piece = [&](const Side &side, double a, double b) {
        const QPointF p = side.start + side.direction * a;
        const QPointF q = side.start + side.direction * b;
        return QRectF(QPointF(std::min(p.x(), q.x()), std::min(p.y(), q.y())),
                      QPointF(std::max(p.x(), q.x()), std::max(p.y(), q.y())))
            .adjusted(side.direction.x() == 0 ? -half : 0, side.direction.y() == 0 ? -half : 0,
                      side.direction.x() == 0 ? half : 0, side.direction.y() == 0 ? half : 0);
    };
    // The mitred corner at the start of `side`: the square between the two lines' outer edges.
    const auto corner = [&](const Side &side) {
        return QRectF(side.start - QPointF(half, half), QSizeF(lineWidth, lineWidth));
    };

    for (double s = 0; s < perimeter; s += on + off) {
        const double e = std::min(s + on, perimeter);
        double sideStart = 0;
        for (const Side &side : sides) {
            const double sideEnd = sideStart + side.length;
            const double a = std::max(s, sideStart);
            const double b = std::min(e, sideEnd);
            if (a < b)
                dashes.append(piece(side, a - sideStart, b - sideStart));
            // A dash that runs through the corner at this side's start fills its mitre.
            if (s < sideStart && sideStart < e)
                dashes.append(corner(side));
            sideStart = sideEnd;
        }
    }
    return dashes;
}

QList<QRect> outlineSides(const QSize &windowSize)
{
    const int margin = int(std::lround(outlineMargin));
    const int w = windowSize.width();
    const int h = windowSize.height();
    if (w <= 2 * margin || h <= 2 * margin)
        return {};
    return {QRect(0, 0, w, margin), QRect(w - margin, margin, margin, h - 2 * margin),
            QRect(0, h - margin, w, margin), QRect(0, margin, margin, h - 2 * margin)};
}

QRect globalToQtRect(const Platform &platform, const QRectF &globalRect)
{
    std::optional<ScreenInfo> screen = screenAt(platform.screens(), globalRect.center());
    if (!screen)
        screen = platform.mainScreen();
    if (!screen)
        return globalRect.toRect();
    // Seen from the screen's top-left corner, y down; then the screen's root pixels.
    const QRectF local(globalRect.left() - screen->frame.left(), screen->frame.bottom() - globalRect.bottom(),
                       globalRect.width(), globalRect.height());
    const double scale = effectiveScale(screen->backingScale);
    const QRect root(screen->rootGeometry.topLeft() +
                         QPoint(qRound(local.left() * scale), qRound(local.top() * scale)),
                     QSize(qRound(local.width() * scale), qRound(local.height() * scale)));
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (const QScreen *qscreen : QGuiApplication::screens()) {
            if (qscreen->name() == screen->name)
                return rootToQtRect(root, qscreen->geometry(), qscreen->devicePixelRatio());
        }
    }
    return root;
}

} // namespace lumisnap
