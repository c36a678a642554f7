#include "capture/screen_capture_service.h"

#include "capture/own_window_exclusion.h"
#include "core/capture_error.h"
#include "core/image_operations.h"
#include "core/logging.h"
#include "core/screen_space.h"

#include <cmath>

namespace lumisnap {

std::optional<ScreenInfo> ScreenCaptureService::screenContaining(const QRectF &rect) const
{
    if (std::optional<ScreenInfo> screen = screenAt(m_platform->screens(), rect.center()))
        return screen;
    return m_platform->mainScreen();
}

Expected<ScreenCaptureService::RootRegion> ScreenCaptureService::rootRegion(const QRectF &rect) const
{
    const std::optional<ScreenInfo> screen = screenContaining(rect);
    if (!screen || !screen->displayNumber)
        return CaptureError::noActiveScreen;
    const QList<ScreenInfo> screens = m_platform->screens();
    const auto display = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo &s) {
        return s.displayNumber == screen->displayNumber;
    });
    if (display == screens.end())
        return CaptureError::noActiveScreen;

    const QRectF local = displayLocalRect(rect, screen->frame);
    if (local.width() < 1 || local.height() < 1)
        return CaptureError::emptyCapture;

    const double scale = effectiveScale(display->backingScale);
    const QPoint origin =
        display->rootGeometry.topLeft() + QPoint(qRound(local.left() * scale), qRound(local.top() * scale));
    const QRect pixels =
        QRect(origin, scaledPixelSize(local.size(), scale)).intersected(display->rootGeometry);
    if (pixels.isEmpty())
        return CaptureError::emptyCapture;
    return RootRegion{pixels, scale, *screen->displayNumber};
}

QSize ScreenCaptureService::scaledPixelSize(QSizeF size, double scale)
{
    const double s = effectiveScale(scale);
    auto side = [s](double v) {
        return std::max(1, static_cast<int>(std::round(v * s)));
    };
    return QSize(side(size.width()), side(size.height()));
}

QCoro::Task<Expected<QImage>> ScreenCaptureService::captureDisplayRegion(QRectF rect) const
{
    Platform &platform = *m_platform;
    IncomingImage *incoming = m_incoming;
    const Expected<RootRegion> region = rootRegion(rect);
    if (!region)
        co_return region.error();
    qCDebug(logCapture) << "display region" << rect << "is" << region->pixels << "on display"
                        << region->display << "at scale" << region->scale;
    Expected<QImage> raster = co_await grabWithoutOwnWindows(platform, region->pixels, incoming);
    if (raster && raster->isNull())
        co_return CaptureError::emptyCapture;
    co_return raster;
}

QCoro::Task<Expected<QImage>> ScreenCaptureService::captureScreenRect(QRectF rect) const
{
    Platform &platform = *m_platform;
    const ScreenCaptureService service = *this; // the coroutine may outlive `this`
    if (!platform.preflightScreenCaptureAccess()) {
        qCDebug(logCapture) << "no screen capture access: the screen cannot be read";
        co_return CaptureError::accessDenied;
    }
    const QRectF r = integralRect(rect.normalized());
    if (r.width() < 1 || r.height() < 1)
        co_return CaptureError::emptyCapture;
    const std::optional<ScreenInfo> screen = screenContaining(r);
    if (!screen)
        co_return CaptureError::noActiveScreen;
    const QRectF c = r.intersected(screen->frame);
    if (c.isNull() || c.isEmpty())
        co_return CaptureError::emptyCapture;

    Expected<QImage> raster = co_await service.captureDisplayRegion(c);
    if (!raster)
        co_return raster.error();
    QImage image = std::move(*raster);
    image.setDevicePixelRatio(image.width() / c.width());
    co_return image;
}

QCoro::Task<Expected<QImage>> ScreenCaptureService::captureWindowImage(quint32 windowNumber) const
{
    Platform &platform = *m_platform;
    if (!platform.preflightScreenCaptureAccess())
        co_return CaptureError::accessDenied;
    const QList<PlatformWindow> windows = platform.windows();
    const auto window = std::find_if(windows.begin(), windows.end(),
                                     [&](const PlatformWindow &w) { return w.number == windowNumber; });
    // Our own windows stay out of it, as out of every capture.
    Expected<QImage> raster = CaptureError::emptyCapture;
    if (window != windows.end())
        raster = co_await grabWindowWithoutOwnWindows(platform, windowNumber, window->bounds);
    else
        raster = platform.grabWindow(windowNumber);
    if (!raster) {
        qCDebug(logCapture).noquote()
            << "window" << windowNumber << "could not be grabbed:" << raster.error().message();
        co_return raster.error();
    }
    if (raster->isNull())
        co_return CaptureError::emptyCapture;

    // The window's pixels are root pixels; its size in points follows from the backing scale of
    // the screen that holds the centre of its frame.
    double scale = 1.0;
    if (window != windows.end()) {
        for (const ScreenInfo &screen : platform.screens()) {
            if (screen.rootGeometry.contains(window->bounds.center())) {
                scale = effectiveScale(screen.backingScale);
                break;
            }
        }
    }
    QImage image = std::move(*raster);
    image.setDevicePixelRatio(scale);
    co_return image;
}

Expected<QImage> ScreenCaptureService::cropFrozenImage(const QImage &frozen, const QRectF &selection,
                                                       const QRectF &screenFrame)
{
    const QRectF local = displayLocalRect(selection, screenFrame);
    if (local.isNull() || local.width() < 1 || local.height() < 1 || screenFrame.width() <= 0 ||
        screenFrame.height() <= 0)
        return CaptureError::emptyCapture;
    if (frozen.isNull())
        return CaptureError::emptyCapture;

    const double sx = frozen.width() / screenFrame.width();
    const double sy = frozen.height() / screenFrame.height();
    const QRectF pixels =
        integralRect(QRectF(local.x() * sx, local.y() * sy, local.width() * sx, local.height() * sy));
    const QRect cut = pixels.toRect().intersected(frozen.rect());
    if (cut.isEmpty())
        return CaptureError::emptyCapture;
    // Only the cut is converted: a small selection of a large frame costs what its pixels cost.
    Expected<QImage> cropped = bitmapRepresentation(frozen.copy(cut));
    if (!cropped)
        return cropped.error();
    if (cropped->size() != cut.size())
        return CaptureError::emptyCapture;
    // Point size = (pixel width / sx, pixel height / sy); QImage has one ratio for both axes.
    cropped->setDevicePixelRatio(sx);
    return cropped;
}

} // namespace lumisnap
