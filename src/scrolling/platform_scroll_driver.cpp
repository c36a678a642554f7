#include "scrolling/platform_scroll_driver.h"

#include "capture/screen_capture_service.h"
#include "core/capture_error.h"
#include "core/logging.h"
#include "core/screen_space.h"
#include "scrolling/scrolling_capture_error.h"
#include "scrolling/scrolling_image_stitcher.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace lumisnap {

namespace {

// Scroll distances are clamped to this range of points.
constexpr double minimumDistance = 1.0;
constexpr double maximumDistance = 10'000.0;
// What one wheel click moves in the applications that move furthest (Chromium: 120 points).
constexpr double largeClickDistance = 120.0;

bool isOwn(const PlatformWindow &window, qint32 ownPid)
{
    return window.ownerPid != 0 && window.ownerPid == ownPid;
}

} // namespace

QString ErrorTraits<ScrollDriverError>::message(ScrollDriverError error)
{
    switch (error) {
    case ScrollDriverError::permission:
        return QCoreApplication::translate(
            "lumisnap::ScrollDriverError",
            "Allow Lumisnap in System Settings → Privacy & Security → Accessibility, then try "
            "again. You can also turn off Auto-Scroll.");
    case ScrollDriverError::noTarget:
        return QCoreApplication::translate(
            "lumisnap::ScrollDriverError",
            "Select scrolling content inside an app window, then start a new capture.");
    case ScrollDriverError::targetChanged:
        return QCoreApplication::translate(
            "lumisnap::ScrollDriverError",
            "Capture paused because the selected window moved, closed, or was covered. Bring "
            "it back before resuming.");
    case ScrollDriverError::eventUnavailable:
        return QCoreApplication::translate(
            "lumisnap::ScrollDriverError",
            "Auto-Scroll could not send a scroll event. Turn off Auto-Scroll to scroll manually.");
    case ScrollDriverError::stepTooLarge:
        return QCoreApplication::translate(
            "lumisnap::ScrollDriverError",
            "One scroll step moves this content further than the selected area can follow. "
            "Select a taller area, or turn off Auto-Scroll and scroll slowly yourself.");
    }
    return {};
}

std::optional<ScrollTarget> findScrollTarget(const QList<PlatformWindow> &windows, const QRect &captureBounds,
                                             qint32 ownPid)
{
    if (captureBounds.isEmpty())
        return std::nullopt;
    // The middle of the region (QRect::center() rounds towards the top-left pixel).
    const QPoint point(captureBounds.x() + captureBounds.width() / 2,
                       captureBounds.y() + captureBounds.height() / 2);
    for (const PlatformWindow &window : windows) {
        // Windows that do not name their process are other programs' windows: ours always do.
        if (!window.isOnScreen || isOwn(window, ownPid) || window.layer != 0 || window.bounds.isEmpty() ||
            !window.bounds.contains(point) || window.number == 0)
            continue;
        if (!window.bounds.contains(captureBounds))
            return std::nullopt;
        return ScrollTarget{window.ownerPid, window.number, window.bounds, point, captureBounds};
    }
    return std::nullopt;
}

Expected<void> validateScrollTarget(const ScrollTarget &target, const QList<PlatformWindow> &windows,
                                    qint32 ownPid)
{
    for (const PlatformWindow &window : windows) {
        if (!window.isOnScreen || isOwn(window, ownPid) || window.bounds.isEmpty())
            continue;
        if (window.number == target.windowID) {
            if (window.bounds == target.bounds)
                return {};
            return ScrollDriverError::targetChanged; // moved or resized
        }
        if (window.alpha <= 0)
            continue;
        if (window.bounds.intersects(target.captureBounds))
            return ScrollDriverError::targetChanged; // covered
    }
    return ScrollDriverError::targetChanged; // closed or gone from the screen
}

QList<QRect> ownInputWindowFrames()
{
    QList<QRect> frames;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return frames;
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || (window->flags() & Qt::WindowTransparentForInput) ||
            (window->windowStates() & Qt::WindowMinimized))
            continue;
        const QScreen *screen = window->screen();
        frames.append(
            screen ? qtToRootRect(window->frameGeometry(), screen->geometry(), screen->devicePixelRatio())
                   : window->frameGeometry());
    }
    return frames;
}

PlatformScrollDriver::PlatformScrollDriver(Platform &platform, const QRectF &rect,
                                           OwnWindowFrames ownWindowFrames)
    : m_platform(platform), m_rect(rect), m_ownWindowFrames(std::move(ownWindowFrames))
{
    // The pixels that a capture of `rect` reads.
    const Expected<ScreenCaptureService::RootRegion> region =
        ScreenCaptureService(platform).rootRegion(integralRect(rect.normalized()));
    if (!region)
        return;
    m_scale = region->scale;
    m_unwatchedNote = platform.sessionTraits().scrollTargetUnwatched;
    if (!m_unwatchedNote.isEmpty()) {
        const QRect &pixels = region->pixels;
        const QPoint centre(pixels.x() + pixels.width() / 2, pixels.y() + pixels.height() / 2);
        m_target = ScrollTarget{0, 0, pixels, centre, pixels};
        return;
    }
    m_target = findScrollTarget(platform.windows(), region->pixels, platform.processId());
}

PlatformScrollDriver::~PlatformScrollDriver()
{
    m_platform.endEventPosting();
}

bool PlatformScrollDriver::hasPermission()
{
    return m_platform.preflightEventPostingAccess();
}

void PlatformScrollDriver::requestPermission(std::function<void()> granted)
{
    m_platform.requestEventPostingAccess(std::move(granted));
}

QString PlatformScrollDriver::permissionMessage() const
{
    const QString advice = m_platform.eventPostingAdvice();
    return advice.isEmpty() ? ScrollDriver::permissionMessage() : advice;
}

Expected<void> PlatformScrollDriver::prepare()
{
    if (!m_target)
        return ScrollDriverError::noTarget;
    if (!m_unwatchedNote.isEmpty())
        return {};
    if (!m_platform.activateWindow(m_target->windowID))
        return ScrollDriverError::targetChanged; // the window, and so its program, is gone
    return {};
}

Expected<void> PlatformScrollDriver::validate()
{
    if (!m_target)
        return ScrollDriverError::noTarget;
    if (!m_unwatchedNote.isEmpty())
        return {};
    return validateScrollTarget(*m_target, m_platform.windows(), m_platform.processId());
}

Expected<void> PlatformScrollDriver::scroll(double distance)
{
    if (!m_platform.preflightEventPostingAccess())
        return ScrollDriverError::permission;
    if (!m_target)
        return ScrollDriverError::noTarget;
    if (Expected<void> valid = validate(); !valid)
        return valid;
    if (m_ownWindowFrames) {
        const QList<QRect> frames = m_ownWindowFrames();
        if (std::any_of(frames.begin(), frames.end(),
                        [&](const QRect &f) { return f.contains(m_target->point); })) {
            qCDebug(logScrolling) << "not scrolling: one of our own windows is under" << m_target->point;
            return ScrollDriverError::targetChanged; // the clicks would reach our own window
        }
    }

    const double points =
        std::clamp(std::isfinite(distance) ? distance : minimumDistance, minimumDistance, maximumDistance);
    const int clicks = m_calibration.clicksFor(points * m_scale);
    qCDebug(logScrolling) << "scroll" << points << "points:" << clicks << "wheel clicks at" << m_target->point
                          << "(measured pixels per click:" << m_calibration.pixelsPerClick().value_or(0)
                          << ")";

    // The clicks need the pointer over the target. Put it back afterwards, unless the user has
    // moved it meanwhile: then it stays where the user took it.
    const QPoint userPosition = m_platform.pointerRootPosition();
    const Expected<void> posted = m_platform.postWheelClicks(m_target->point, clicks);
    if (m_platform.pointerRootPosition() == m_target->point && userPosition != m_target->point)
        m_platform.warpPointer(userPosition);
    if (!posted)
        return ScrollDriverError::eventUnavailable;
    m_lastClicks = clicks;
    return {};
}

QCoro::Task<Expected<QImage>> PlatformScrollDriver::capture()
{
    // Only copies live in this frame: the driver may be gone when the capture completes.
    const ScreenCaptureService service(m_platform);
    const QRectF rect = m_rect;
    Expected<QImage> image = co_await service.captureScreenRect(rect);
    if (!image)
        co_return image.error();
    if (image->isNull())
        co_return CaptureError::emptyCapture;
    co_return image;
}

QCoro::Task<bool> PlatformScrollDriver::wait(std::chrono::milliseconds duration, CancellationToken token)
{
    co_return co_await sleepFor(duration, std::move(token));
}

void PlatformScrollDriver::scrollMeasured(int addedRows)
{
    if (m_lastClicks > 0) {
        qCDebug(logScrolling) << m_lastClicks << "clicks moved the content" << addedRows << "rows";
        m_calibration.record(m_lastClicks, addedRows);
    }
    m_lastClicks = 0;
}

Error PlatformScrollDriver::explainAlignmentFailure(const Error &error)
{
    // A single click that has never been measured, the frame after it cannot be aligned, and the
    // region is too short to follow the larger clicks that applications make: the click most
    // likely moved the content further than the region can follow. In a taller region the
    // content itself is the likelier cause (repeating rows, a fixed header).
    const bool unmeasuredSingleClick = m_lastClicks == 1 && !m_calibration.pixelsPerClick();
    m_lastClicks = 0;
    if (!unmeasuredSingleClick || !error.is(ScrollingCaptureError::noOverlap) || !m_target)
        return error;
    const int rows = m_target->captureBounds.height();
    const int followable = rows - minOverlap(rows);
    if (followable < largeClickDistance * m_scale)
        return ScrollDriverError::stepTooLarge;
    return error;
}

} // namespace lumisnap
