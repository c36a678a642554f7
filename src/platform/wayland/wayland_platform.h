#pragma once

#include "core/platform.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/own_window_placement.h"
#include "platform/wayland/session.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wheel_poster.h"

#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <memory>

namespace lumisnap {

// One way of taking a picture of the whole desktop on a Wayland compositor.
class WholeDesktopSource {
public:
    virtual ~WholeDesktopSource() = default;
    // Whether the source can take pictures now; never prompts.
    virtual bool isAvailable() = 0;
    // Whether the desktop has refused to take pictures for this program (and remembers it).
    virtual bool isRefused() { return false; }
    virtual QCoro::Task<Expected<QImage>> takePicture() = 0;
    // The picture as the source hands it over: where that is a PNG file, its bytes, not
    // decoded; otherwise the pixels, as takePicture gives them.
    virtual QCoro::Task<Expected<DesktopPictureData>> takePictureData();
    // Whether takePictureData hands over PNG files (the portal's); a source that gives pixels
    // anyway is asked for the rectangle alone (takePictureOf).
    virtual bool handsOverPngFiles() { return false; }
    // The pixels of `rootRect` on the desktop whose screens have `screenRects` (root coordinates,
    // which are the compositor's logical ones). By default cut from a picture of the whole desktop,
    // at that picture's scale: the finest of all the screens'. A source that copies a rectangle
    // itself gives it at the finest scale of the screens the rectangle meets, so that a screen
    // comes at its own resolution whatever the scale of the others.
    virtual QCoro::Task<Expected<QImage>> takePictureOf(QRect rootRect, QList<QRect> screenRects);
    // Whether the source has a dialog in which the user picks a window.
    virtual bool picksWindows() { return false; }
    // That dialog, then the picture of what the user chose; CancelledError::cancelled when the
    // user closes it.
    virtual QCoro::Task<Expected<QImage>> takePickedWindow() { return takePicture(); }
};

// The desktop's screenshot portal as a source. Where a dialog may ask the user first (GNOME
// before the answer is stored), the wait is long enough for the user to answer.
std::unique_ptr<WholeDesktopSource> makePortalSource(QDBusConnection bus, DesktopKind desktop);

// A Wayland session: the program's windows, the pointer and synthetic input go through Xwayland
// (`xwayland`, an X11 platform on its display); screen pixels come from a picture of the whole
// desktop that the compositor takes (`source`), cut to what was asked. Xwayland's root window
// cannot be read, so grabRootRect fails and desktopPictures() is the way. Where the compositor
// lists its windows (`compositorWindows`), that list is the window list, Xwayland's windows
// included; elsewhere only Xwayland's own windows are known and no window can be picked.
// Synthetic input (the wheel of Auto-Scroll) goes through `wheelPoster`, the desktop's own way in;
// without one, other programs' windows cannot be scrolled and only manual scrolling works.
class WaylandPlatform : public Platform, private DesktopPictures {
public:
    WaylandPlatform(std::unique_ptr<Platform> xwayland, SessionInfo session,
                    std::unique_ptr<WholeDesktopSource> source,
                    std::unique_ptr<CompositorWindows> compositorWindows = nullptr,
                    std::unique_ptr<WheelPoster> wheelPoster = nullptr);
    ~WaylandPlatform() override;

    QList<ScreenInfo> screens() const override { return m_xwayland->screens(); }
    std::optional<ScreenInfo> mainScreen() const override { return m_xwayland->mainScreen(); }
    QPointF pointerLocation() const override { return m_xwayland->pointerLocation(); }

    bool preflightScreenCaptureAccess() override;
    bool requestScreenCaptureAccess() override;
    Expected<QImage> grabRootRect(const QRect &rootRect) override;
    Expected<QImage> grabWindow(quint32 windowNumber) override;
    DesktopPictures *desktopPictures() override { return this; }
    ScreenAccessAdvice screenAccessAdvice() const override;
    SessionTraits sessionTraits() const override;
    bool isCompositing() const override { return true; }
    WindowPresence windowPresence(quint32 windowNumber) const override;

    QList<PlatformWindow> windows() const override;
    qint32 processId() const override { return m_xwayland->processId(); }
    bool activateWindow(quint32 windowNumber) override;
    bool placeFullScreenWindows(const QList<std::pair<quint32, QRect>> &windows) override
    {
        return !m_compositorWindows || m_compositorWindows->placeFullScreen(windows);
    }
    void setFloatingWindowState(quint32 windowNumber) override
    {
        m_xwayland->setFloatingWindowState(windowNumber);
    }
    void setWindowOpacity(quint32 windowNumber, double opacity) override
    {
        m_xwayland->setWindowOpacity(windowNumber, opacity);
    }
    // Our own windows live on Xwayland: their shapes, hints and frames are X11's.
    void makeInputTransparent(quint32 windowNumber) override
    {
        m_xwayland->makeInputTransparent(windowNumber);
    }
    void setClosablePanelHints(quint32 windowNumber) override
    {
        m_xwayland->setClosablePanelHints(windowNumber);
    }
    std::optional<QMargins> frameExtents(quint32 windowNumber) override
    {
        return m_xwayland->frameExtents(windowNumber);
    }
    void placeOwnWindow(quint32 windowNumber, const QRect &rootFrame, bool titled) override
    {
        if (m_placement)
            m_placement->place(windowNumber, rootFrame, titled);
    }
    bool primaryButtonDown() const override { return m_xwayland->primaryButtonDown(); }
    void releaseIdleMemory() override { m_xwayland->releaseIdleMemory(); }

    bool preflightEventPostingAccess() override;
    bool requestEventPostingAccess(std::function<void()> granted) override;
    QString eventPostingAdvice() const override;
    void endEventPosting() override;
    Expected<void> postWheelClicks(const QPoint &rootPoint, int clicks) override;
    QPoint pointerRootPosition() const override { return m_xwayland->pointerRootPosition(); }
    void warpPointer(const QPoint &rootPoint) override;

    bool openUrl(const QUrl &url) override { return m_xwayland->openUrl(url); }
    bool relaunch(const QStringList &arguments) override { return m_xwayland->relaunch(arguments); }

    const SessionInfo &session() const { return m_session; }

private:
    QCoro::Task<Expected<QImage>> cutFromNewPicture(QRect rootRect) override;
    QCoro::Task<Expected<PngOrPixels>> newPictureForPng(QRect rootRect) override;
    QCoro::Task<Expected<QImage>> pictureOfPickedWindow() override;
    // The desktop picks windows in its own dialog: it lists none to the program.
    bool desktopPicksWindow() const;
    // The bounding box of the screens: the compositor's layout, in root coordinates.
    QRect layout() const;
    // Whether the frontmost window of another program at `rootPoint` in the compositor's list is
    // an X11 window on Xwayland.
    bool xwaylandWindowAt(const QPoint &rootPoint) const;

    std::unique_ptr<Platform> m_xwayland;
    SessionInfo m_session;
    std::unique_ptr<WholeDesktopSource> m_source;
    std::unique_ptr<CompositorWindows> m_compositorWindows;
    // Where the compositor places the program's floating windows itself (sway): set through it.
    std::unique_ptr<OwnWindowPlacement> m_placement;
    std::unique_ptr<WheelPoster> m_wheelPoster;
    // Consent to post input is asked for once per scrolling capture; a refusal is kept until the
    // capture ends. The answer of a question is ignored once its capture has ended.
    bool m_consentAsked = false;
    std::optional<Error> m_consentRefusal;
    quint64 m_postingSession = 0;
    // What the last preflight found, for the advice.
    bool m_sourceAvailable = true;
    bool m_refused = false;
};

} // namespace lumisnap
