#pragma once

#include "core/platform.h"

#include <QByteArray>

#include <memory>

namespace lumisnap {

namespace x11 {
class X11Connection;
class ShmSegment;
class ShmPool;
} // namespace x11

// The real desktop: X11 through xcb (shm, xtest, randr, composite, xinerama) and Qt. xcb stays
// inside this folder: drawables are plain X ids here.
//
// Screens come from RandR 1.5 monitors; when the server has Xinerama with more screens than
// RandR reports (classic multi-screen Xinerama), from Xinerama; otherwise the root window is
// the one screen. The primary screen is listed first. `displayNumber` is the monitor's first
// RandR output id, else the monitor's name atom; Xinerama screens are numbered from 1 in the
// server's order, and the bare root window is number 1.
class X11Platform : public Platform {
public:
    // Opens a connection to `displayName` (DISPLAY when empty). Fails with a system error that
    // names the display when it cannot be reached.
    static Expected<std::unique_ptr<Platform>> connect(const QByteArray &displayName = {});

    explicit X11Platform(std::shared_ptr<x11::X11Connection> connection);
    ~X11Platform() override;

    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    QPointF pointerLocation() const override;

    bool preflightScreenCaptureAccess() override;
    bool requestScreenCaptureAccess() override;
    Expected<QImage> grabRootRect(const QRect &rootRect) override;
    Expected<QImage> grabRootRectIncrementally(const QRect &rootRect, IncomingImage &incoming) override;
    Expected<QImage> grabWindow(quint32 windowNumber) override;
    bool isCompositing() const override;
    WindowPresence windowPresence(quint32 windowNumber) const override;

    QList<PlatformWindow> windows() const override;
    qint32 processId() const override;
    bool activateWindow(quint32 windowNumber) override;
    void setFloatingWindowState(quint32 windowNumber) override;
    void setWindowOpacity(quint32 windowNumber, double opacity) override;
    void releaseIdleMemory() override;
    void makeInputTransparent(quint32 windowNumber) override;
    void setClosablePanelHints(quint32 windowNumber) override;
    std::optional<QMargins> frameExtents(quint32 windowNumber) override;

    bool preflightEventPostingAccess() override;
    bool requestEventPostingAccess(std::function<void()> granted) override;
    Expected<void> postWheelClicks(const QPoint &rootPoint, int clicks) override;
    QPoint pointerRootPosition() const override;
    bool primaryButtonDown() const override;
    void warpPointer(const QPoint &rootPoint) override;

    bool openUrl(const QUrl &url) override;
    bool relaunch(const QStringList &arguments) override;

private:
    // The screens with the conversion they define.
    struct Layout;
    Layout layout() const;
    std::optional<QPoint> queryPointer() const;
    Expected<QImage> grabRoot(const QRect &rootRect, IncomingImage *incoming);
    // Reads `rect` of `drawable` (a drawable of `depth`) through MIT-SHM when possible; see
    // grabRootRectIncrementally for `incoming`.
    Expected<QImage> grabDrawable(quint32 drawable, quint8 depth, const QRect &rect,
                                  IncomingImage *incoming = nullptr);
    // The two ways of reading pixels: into `segment` (large enough; the image owns it), band by
    // band, or in the reply.
    Expected<QImage> grabWithShm(quint32 drawable, const QRect &rect, bool keepAlpha,
                                 std::unique_ptr<x11::ShmSegment> segment, IncomingImage *incoming);
    Expected<QImage> grabWithGetImage(quint32 drawable, const QRect &rect, bool keepAlpha);
    // Into memory of the image's own, through `staging` (two bands of stagingBandRows rows),
    // which goes back to the pool afterwards.
    Expected<QImage> grabThroughStaging(quint32 drawable, const QRect &rect, bool keepAlpha,
                                        std::unique_ptr<x11::ShmSegment> staging, IncomingImage *incoming);
    static int stagingBandRows(const QRect &rect);

    std::shared_ptr<x11::X11Connection> m_connection;
    // Shared memory for grabs: each image owns its segment, which returns here for reuse once the
    // image is released. Created on the first grab.
    std::shared_ptr<x11::ShmPool> m_shmPool;
};

} // namespace lumisnap
