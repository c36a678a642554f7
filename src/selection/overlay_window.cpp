#include "selection/overlay_window.h"

#include "core/screen_space.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace lumisnap {

OverlayPlacement overlayPlacement(const ScreenInfo &screen)
{
    const QPoint centre = screen.rootGeometry.center();
    for (QScreen *candidate : QGuiApplication::screens()) {
        const QRect qtGeometry = candidate->geometry();
        const double ratio = candidate->devicePixelRatio();
        if (qtToRootRect(qtGeometry, qtGeometry, ratio).contains(centre))
            return {candidate, rootToQtRect(screen.rootGeometry, qtGeometry, ratio)};
    }
    return {nullptr, screen.rootGeometry};
}

void makeOverlayWindow(QWidget &window, const ScreenInfo &screen, OverlayKind kind)
{
    if (kind == OverlayKind::managed) {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::NoDropShadowWindowHint);
    } else {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    }
    window.setAttribute(Qt::WA_ShowWithoutActivating, false);
    const OverlayPlacement placement = overlayPlacement(screen);
    if (placement.screen)
        window.setScreen(placement.screen);
    window.setGeometry(placement.geometry);
    if (kind == OverlayKind::managed)
        window.setWindowState(Qt::WindowFullScreen);
}

OverlayInputGrab::OverlayInputGrab(QWidget &window)
    : m_window(&window), m_attemptsLeft(int(retryDeadline / retryInterval))
{
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &OverlayInputGrab::tryGrab);
    // A platform without a display has no input to hold.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        tryGrab();
}

OverlayInputGrab::~OverlayInputGrab()
{
    release();
}

void OverlayInputGrab::tryGrab()
{
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (handle && handle->isVisible()) {
        if (!m_keyboard)
            m_keyboard = handle->setKeyboardGrabEnabled(true);
        if (!m_pointer)
            m_pointer = handle->setMouseGrabEnabled(true);
    }
    if ((m_keyboard && m_pointer) || --m_attemptsLeft <= 0)
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
}

void OverlayInputGrab::release()
{
    m_retry.stop();
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (!handle)
        return;
    if (m_keyboard)
        handle->setKeyboardGrabEnabled(false);
    if (m_pointer)
        handle->setMouseGrabEnabled(false);
    m_keyboard = m_pointer = false;
}

OverlayScreenPlacement::OverlayScreenPlacement(Platform &platform,
                                               const QList<std::pair<QWidget *, ScreenInfo>> &overlays)
    : m_platform(platform), m_attemptsLeft(int(retryDeadline / retryInterval))
{
    for (const auto &[window, screen] : overlays)
        m_overlays.append({window, screen.rootGeometry});
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &OverlayScreenPlacement::tryPlace);
    if (m_overlays.size() > 1 && m_platform.sessionTraits().managedOverlays)
        tryPlace();
}

void OverlayScreenPlacement::tryPlace()
{
    QList<std::pair<quint32, QRect>> windows;
    for (const auto &[window, rect] : std::as_const(m_overlays)) {
        if (!window)
            return m_retry.stop();
        windows.append({quint32(window->winId()), rect});
    }
    if (m_platform.placeFullScreenWindows(windows) || --m_attemptsLeft <= 0)
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
}

} // namespace lumisnap
