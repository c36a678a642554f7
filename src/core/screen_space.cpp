#include "core/screen_space.h"

#include <QGuiApplication>
#include <QScreen>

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

QRectF rootRectOnScreen(const QRectF &globalRect, const ScreenInfo &screen)
{
    const QRectF &frame = screen.frame;
    const QRect &root = screen.rootGeometry;
    const double sx = frame.width() > 0 ? root.width() / frame.width() : 1.0;
    const double sy = frame.height() > 0 ? root.height() / frame.height() : 1.0;
    // The global space's top edge is QRectF's bottom().
    return QRectF(root.x() + (globalRect.left() - frame.left()) * sx,
                  root.y() + (frame.bottom() - globalRect.bottom()) * sy, globalRect.width() * sx,
                  globalRect.height() * sy);
}

QRectF globalRectOnScreen(const QRectF &rootRect, const ScreenInfo &screen)
{
    const QRectF &frame = screen.frame;
    const QRect &root = screen.rootGeometry;
    const double sx = root.width() > 0 ? frame.width() / root.width() : 1.0;
    const double sy = root.height() > 0 ? frame.height() / root.height() : 1.0;
    const double width = rootRect.width() * sx;
    const double height = rootRect.height() * sy;
    const double top = frame.bottom() - (rootRect.top() - root.y()) * sy;
    return QRectF(frame.left() + (rootRect.left() - root.x()) * sx, top - height, width, height);
}

namespace {

const QScreen *qtScreenNamed(const QString &name)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect qtWindowRectFromGlobal(const QRectF &globalRect, const QList<ScreenInfo> &screens)
{
    if (screens.isEmpty())
        return globalRect.toRect();
    const ScreenInfo screen = screenAt(screens, globalRect.center()).value_or(screens.front());
    const QRect root = rootRectOnScreen(globalRect, screen).toRect();
    const QScreen *qtScreen = qtScreenNamed(screen.name);
    if (!qtScreen)
        return root;
    return rootToQtRect(root, qtScreen->geometry(), qtScreen->devicePixelRatio());
}

QRectF globalRectFromQtWindow(const QRect &qtRect, const QList<ScreenInfo> &screens)
{
    if (screens.isEmpty())
        return QRectF(qtRect);
    // The Qt screen that holds the window's centre gives its native origin and ratio.
    const QScreen *qtScreen = QGuiApplication::screenAt(qtRect.center());
    if (!qtScreen)
        qtScreen = QGuiApplication::primaryScreen();
    const QRect root =
        qtScreen ? qtToRootRect(qtRect, qtScreen->geometry(), qtScreen->devicePixelRatio()) : qtRect;
    ScreenInfo screen = screens.front();
    for (const ScreenInfo &candidate : screens) {
        if (candidate.rootGeometry.contains(root.center())) {
            screen = candidate;
            break;
        }
    }
    return globalRectOnScreen(QRectF(root), screen);
}

} // namespace lumisnap
