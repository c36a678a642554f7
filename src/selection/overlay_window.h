#pragma once

#include "core/platform.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QScreen;

namespace lumisnap {

// Where a window that covers a whole screen goes in Qt's coordinates: the QScreen that shows
// the screen's root pixels and the window geometry on it. Without a matching QScreen (a test
// platform), the root geometry itself.
struct OverlayPlacement {
    QScreen *screen = nullptr;
    QRect geometry;
};
OverlayPlacement overlayPlacement(const ScreenInfo &screen);

// How an overlay window stands above the desktop.
enum class OverlayKind {
    // Out of the window manager's hands (override-redirect on X11), so that it appears at once
    // where it is put.
    unmanaged,
    // A full-screen window that the window manager places above the panels and gives the
    // keyboard: Xwayland gives none to override-redirect windows.
    managed,
};

// Makes `window` (a top-level widget) cover `screen` above every other window, panels and docks
// included: frameless and with no taskbar entry. A managed overlay is full screen once shown.
void makeOverlayWindow(QWidget &window, const ScreenInfo &screen, OverlayKind kind = OverlayKind::unmanaged);

// Holds the keyboard and the pointer for `window` while it lives, so that keys and clicks reach
// the overlays whichever window had the focus before. A grab can fail while the window is not yet
// on screen or while another program holds a grab (a menu that is closing): it is retried every
// `retryInterval` until `retryDeadline`. Both grabs are released on destruction.
class OverlayInputGrab : public QObject {
public:
    explicit OverlayInputGrab(QWidget &window);
    ~OverlayInputGrab() override;

    OverlayInputGrab(const OverlayInputGrab &) = delete;
    OverlayInputGrab &operator=(const OverlayInputGrab &) = delete;

    static constexpr std::chrono::milliseconds retryInterval{10};
    static constexpr std::chrono::milliseconds retryDeadline{1000};

private:
    void tryGrab();
    void release();

    QPointer<QWidget> m_window;
    QTimer m_retry;
    int m_attemptsLeft;
    bool m_keyboard = false;
    bool m_pointer = false;
};

// Managed overlays on several screens: a window manager may open them all on the screen that has
// the focus. Asks the platform to put each full screen on its own screen, retried every
// `retryInterval` until the window manager knows them all or `retryDeadline` passes. Nothing to
// do for one overlay, or for unmanaged ones, which appear where they are put.
class OverlayScreenPlacement : public QObject {
public:
    OverlayScreenPlacement(Platform &platform, const QList<std::pair<QWidget *, ScreenInfo>> &overlays);

    static constexpr std::chrono::milliseconds retryInterval{20};
    static constexpr std::chrono::milliseconds retryDeadline{2000};

private:
    void tryPlace();

    Platform &m_platform;
    QList<std::pair<QPointer<QWidget>, QRect>> m_overlays;
    QTimer m_retry;
    int m_attemptsLeft;
};

} // namespace lumisnap
