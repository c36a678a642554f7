#pragma once

#include "core/error.h"
#include "core/platform.h"

#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace lumisnap {

// Images of the screen: a rectangle of one display (without the program's own windows and
// without the cursor), a single window, and a crop of an already captured screen image.
// Rectangles are in the global space (points, origin bottom-left of the primary screen, y up).
// Returned images hold the pixels at the display's backing scale, with their devicePixelRatio
// set so that their point size is the captured size in points.
//
// The service keeps nothing but the platform it reads from, so copies are cheap and any number
// of operations may run at once. The platform must outlive every operation.
class ScreenCaptureService {
public:
    explicit ScreenCaptureService(Platform &platform) : m_platform(&platform) {}
    // A service whose screen captures also go to `incoming` while their rows arrive, where the
    // platform can do that (see Platform::grabRootRectIncrementally).
    ScreenCaptureService(Platform &platform, IncomingImage &incoming)
        : m_platform(&platform), m_incoming(&incoming)
    {
    }

    // The pixels of `rect` on the screen under its midpoint (the main screen when no screen
    // holds the midpoint), cut to that screen.
    QCoro::Task<Expected<QImage>> captureScreenRect(QRectF rect) const;

    // One window by its number as the user sees it, frame and decorations included.
    QCoro::Task<Expected<QImage>> captureWindowImage(quint32 windowNumber) const;

    // The part of `frozen` (a full capture of the screen whose frame is `screenFrame`) that lies
    // under `selection`.
    static Expected<QImage> cropFrozenImage(const QImage &frozen, const QRectF &selection,
                                            const QRectF &screenFrame);

    // The first screen whose frame contains the midpoint of `rect`, else the main screen.
    std::optional<ScreenInfo> screenContaining(const QRectF &rect) const;

    // Where a capture of `rect` reads: the root window's pixels under it on the screen under its
    // midpoint, cut to that screen, and the screen's scale.
    struct RootRegion {
        QRect pixels;
        double scale = 1.0;
        quint32 display = 0;
    };
    Expected<RootRegion> rootRegion(const QRectF &rect) const;

    // `size` times `scale` (1 when `scale` is not positive), each side rounded half away from
    // zero and at least 1.
    static QSize scaledPixelSize(QSizeF size, double scale);

    // The raw pixels of `rect` (clipped to the screen under its midpoint), own windows excluded.
    QCoro::Task<Expected<QImage>> captureDisplayRegion(QRectF rect) const;

private:
    Platform *m_platform;
    IncomingImage *m_incoming = nullptr;
};

} // namespace lumisnap
