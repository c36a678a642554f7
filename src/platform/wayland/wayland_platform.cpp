#include "platform/wayland/wayland_platform.h"

#include "core/capture_error.h"
#include "core/logging.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/screenshot_portal.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace lumisnap {

using namespace std::chrono_literals;

namespace {

// A blocking question to the session bus (is a service there?) waits at most this long.
constexpr auto busQuestionTimeout = 3s;
// A screenshot that no dialog precedes.
constexpr auto silentPictureDeadline = 10s;
// A screenshot that may first ask the user (GNOME, before an answer is stored).
constexpr auto askingPictureDeadline = 60s;
// The desktop's dialog in which the user picks a window: the user takes their time.
constexpr auto pickingDeadline = 300s;

class PortalSource : public WholeDesktopSource {
public:
    PortalSource(QDBusConnection bus, DesktopKind desktop) : m_portal(std::move(bus)), m_desktop(desktop) {}

    bool isAvailable() override { return m_portal.isAvailable(busQuestionTimeout); }
    bool isRefused() override
    {
        return m_desktop == DesktopKind::gnome &&
               m_portal.storedPermission(busQuestionTimeout) == StoredScreenshotPermission::denied;
    }
    QCoro::Task<Expected<QImage>> takePicture() override { return m_portal.takePicture(pictureDeadline()); }
    // The file as GNOME's or the wlroots portal wrote it, PNG in both.
    bool handsOverPngFiles() override { return true; }
    QCoro::Task<Expected<DesktopPictureData>> takePictureData() override
    {
        Expected<QByteArray> file = co_await m_portal.takePictureFile(pictureDeadline());
        if (!file)
            co_return file.error();
        co_return DesktopPictureData{std::move(*file), {}};
    }
    // GNOME's portal lets the user choose a window in its dialog; the wlroots portal has none.
    bool picksWindows() override { return m_desktop == DesktopKind::gnome; }
    QCoro::Task<Expected<QImage>> takePickedWindow() override
    {
        return m_portal.takePicture(pickingDeadline, true);
    }

private:
    std::chrono::milliseconds pictureDeadline() const
    {
        const bool mayAsk =
            m_desktop == DesktopKind::gnome &&
            m_portal.storedPermission(busQuestionTimeout) != StoredScreenshotPermission::granted;
        return mayAsk ? askingPictureDeadline : silentPictureDeadline;
    }

    ScreenshotPortal m_portal;
    DesktopKind m_desktop;
};

} // namespace

QCoro::Task<Expected<DesktopPictureData>> WholeDesktopSource::takePictureData()
{
    Expected<QImage> picture = co_await takePicture();
    if (!picture)
        co_return picture.error();
    co_return DesktopPictureData{{}, std::move(*picture)};
}

QCoro::Task<Expected<QImage>> WholeDesktopSource::takePictureOf(QRect rootRect, QList<QRect> screenRects)
{
    const Expected<QImage> picture = co_await takePicture();
    if (!picture)
        co_return picture.error();
    co_return cutDesktopPicture(*picture, screenRects, rootRect);
}

std::unique_ptr<WholeDesktopSource> makePortalSource(QDBusConnection bus, DesktopKind desktop)
{
    return std::make_unique<PortalSource>(std::move(bus), desktop);
}

WaylandPlatform::WaylandPlatform(std::unique_ptr<Platform> xwayland, SessionInfo session,
                                 std::unique_ptr<WholeDesktopSource> source,
                                 std::unique_ptr<CompositorWindows> compositorWindows,
                                 std::unique_ptr<WheelPoster> wheelPoster)
    : m_xwayland(std::move(xwayland)), m_session(std::move(session)), m_source(std::move(source)),
      m_compositorWindows(std::move(compositorWindows)), m_wheelPoster(std::move(wheelPoster))
{
    if (m_compositorWindows && !m_compositorWindows->keepsOwnWindowsWhereAsked())
        m_placement = std::make_unique<OwnWindowPlacement>(*m_compositorWindows);
}

WaylandPlatform::~WaylandPlatform() = default;

bool WaylandPlatform::preflightScreenCaptureAccess()
{
    m_sourceAvailable = m_source->isAvailable();
    m_refused = m_sourceAvailable && m_source->isRefused();
    return m_sourceAvailable && !m_refused;
}

bool WaylandPlatform::requestScreenCaptureAccess()
{
    // The desktop asks, where it asks at all, when a picture is first taken; a stored refusal
    // is not asked again.
    return preflightScreenCaptureAccess();
}

Expected<QImage> WaylandPlatform::grabRootRect(const QRect &)
{
    // Xwayland's root window holds no pixels of the desktop.
    return CaptureError::accessDenied;
}

Expected<QImage> WaylandPlatform::grabWindow(quint32)
{
    // Where windows can be picked, their pixels are cut from a picture of the desktop
    // (desktopPictures()); Xwayland holds none of them.
    if (m_compositorWindows)
        return Error::system(QCoreApplication::translate(
            "lumisnap::WaylandPlatform", "On Wayland, a window is captured from a picture of the desktop."));
    return Error::system(sessionTraits().windowSelectionUnavailable);
}

QList<PlatformWindow> WaylandPlatform::windows() const
{
    // The compositor's list holds Xwayland's windows too: they are never taken from both.
    if (m_compositorWindows) {
        if (std::optional<QList<PlatformWindow>> listed = m_compositorWindows->windows())
            return std::move(*listed);
    }
    return m_xwayland->windows();
}

WindowPresence WaylandPlatform::windowPresence(quint32 windowNumber) const
{
    if (m_compositorWindows) {
        if (const std::optional<QList<PlatformWindow>> listed = m_compositorWindows->windows()) {
            for (const PlatformWindow &window : *listed) {
                if (window.number == windowNumber)
                    return window.isOnScreen ? WindowPresence::shown : WindowPresence::notShown;
            }
            if (windowNumber & nativeWaylandWindowBit)
                return WindowPresence::noSuchWindow;
        }
    }
    return m_xwayland->windowPresence(windowNumber);
}

bool WaylandPlatform::activateWindow(quint32 windowNumber)
{
    if (m_compositorWindows && m_compositorWindows->activate(windowNumber))
        return true;
    return !(windowNumber & nativeWaylandWindowBit) && m_xwayland->activateWindow(windowNumber);
}

bool WaylandPlatform::preflightEventPostingAccess()
{
    return m_wheelPoster && m_wheelPoster->hasConsent();
}

bool WaylandPlatform::requestEventPostingAccess(std::function<void()> granted)
{
    if (!m_wheelPoster)
        return false;
    if (m_wheelPoster->hasConsent())
        return true;
    if (m_consentAsked)
        return false;
    m_consentAsked = true;
    // `this` outlives the poster, which it owns.
    m_wheelPoster->requestConsent(
        [this, session = m_postingSession, granted = std::move(granted)](const Expected<void> &answer) {
            if (session != m_postingSession)
                return; // for a capture that has ended
            if (!answer)
                m_consentRefusal = answer.error();
            else if (granted)
                granted();
        });
    return false;
}

QString WaylandPlatform::eventPostingAdvice() const
{
    if (!m_wheelPoster)
        return QCoreApplication::translate(
            "lumisnap::WaylandPlatform",
            "Auto-Scroll cannot scroll here: this desktop offers Lumisnap no way to turn the wheel "
            "over other programs' windows. Turn off Auto-Scroll and scroll yourself: every new "
            "frame is captured as it comes.");
    if (m_consentRefusal)
        return QCoreApplication::translate("lumisnap::WaylandPlatform",
                                           "%1 Turn off Auto-Scroll and scroll yourself, or start a new "
                                           "capture to be asked again.")
            .arg(m_consentRefusal->message());
    return m_wheelPoster->consentAdvice();
}

void WaylandPlatform::endEventPosting()
{
    ++m_postingSession;
    m_consentAsked = false;
    m_consentRefusal.reset();
    if (m_wheelPoster)
        m_wheelPoster->endSession();
}

QRect WaylandPlatform::layout() const
{
    QRect box;
    for (const ScreenInfo &screen : m_xwayland->screens())
        box |= screen.rootGeometry;
    return box;
}

bool WaylandPlatform::xwaylandWindowAt(const QPoint &rootPoint) const
{
    if (!m_compositorWindows)
        return false;
    const std::optional<QList<PlatformWindow>> listed = m_compositorWindows->windows();
    if (!listed)
        return false;
    const qint32 ownPid = processId();
    for (const PlatformWindow &window : *listed) {
        if (!window.isOnScreen || (window.ownerPid != 0 && window.ownerPid == ownPid) ||
            !window.bounds.contains(rootPoint))
            continue;
        return !(window.number & nativeWaylandWindowBit);
    }
    return false;
}

Expected<void> WaylandPlatform::postWheelClicks(const QPoint &rootPoint, int clicks)
{
    if (!m_wheelPoster || !m_wheelPoster->hasConsent())
        return Error::system(eventPostingAdvice());
    // An X11 program on Xwayland takes the wheel from Xwayland itself, as on an X server, and the
    // compositor's pointer stays where the user left it. (Through the compositor's pointer,
    // Xwayland passes the wheel on only until that pointer has left the window once and come
    // back: the pointer would have to stay on the region for the whole capture.)
    if (xwaylandWindowAt(rootPoint)) {
        const QPoint userPosition = m_xwayland->pointerRootPosition();
        Expected<void> posted = m_xwayland->postWheelClicks(rootPoint, clicks);
        if (posted && userPosition != rootPoint)
            m_xwayland->warpPointer(userPosition);
        return posted;
    }
    // Where the user left the pointer, as far as anyone tells: Xwayland knows it from the last time
    // it was over one of its windows (the panel's Start Capture button, most likely). Windows of
    // other programs do not tell where it goes on them.
    const QPoint userPosition = m_xwayland->pointerRootPosition();
    const QRect box = layout();
    Expected<void> posted = m_wheelPoster->postWheelClicks(rootPoint, box, clicks);
    // Xwayland queues the wheel of an X11 window it has been given, and hands it to the window
    // under the pointer when it next serves its clients: a pointer that has left by then takes
    // the wheel along. A round trip with it lets the wheel reach the window before the pointer
    // goes back.
    if (posted)
        (void)m_xwayland->pointerRootPosition();
    // The pointer goes back there, and off the region: a pointer that the compositor draws into
    // the screen's pixels (no cursor plane) would otherwise be in every frame.
    if (posted && m_wheelPoster->placesPointerAbsolutely() && userPosition != rootPoint &&
        box.contains(userPosition))
        m_wheelPoster->movePointer(userPosition, box);
    return posted;
}

void WaylandPlatform::warpPointer(const QPoint &rootPoint)
{
    if (m_wheelPoster && m_wheelPoster->hasConsent() && m_wheelPoster->placesPointerAbsolutely() &&
        m_wheelPoster->movePointer(rootPoint, layout()))
        return;
    m_xwayland->warpPointer(rootPoint);
}

QCoro::Task<Expected<QImage>> WaylandPlatform::cutFromNewPicture(QRect rootRect)
{
    QList<QRect> screenRects;
    for (const ScreenInfo &screen : m_xwayland->screens())
        screenRects.append(screen.rootGeometry);
    Expected<QImage> picture = co_await m_source->takePictureOf(rootRect, screenRects);
    if (!picture && picture.error().is(DesktopPictureError::refused))
        co_return CaptureError::accessDenied;
    co_return picture;
}

QCoro::Task<Expected<DesktopPictures::PngOrPixels>> WaylandPlatform::newPictureForPng(QRect rootRect)
{
    QList<QRect> screenRects;
    for (const ScreenInfo &screen : m_xwayland->screens())
        screenRects.append(screen.rootGeometry);
    if (!m_source->handsOverPngFiles()) {
        // Pixels either way: the rectangle alone, each screen at its own scale.
        Expected<QImage> pixels = co_await cutFromNewPicture(rootRect);
        if (!pixels)
            co_return pixels.error();
        const QSize size = pixels->size();
        co_return PngOrPixels{{}, size, std::move(*pixels)};
    }
    Expected<DesktopPictureData> picture = co_await m_source->takePictureData();
    if (!picture) {
        if (picture.error().is(DesktopPictureError::refused))
            co_return CaptureError::accessDenied;
        co_return picture.error();
    }
    QImage image = std::move(picture->image);
    if (!picture->png.isEmpty()) {
        // Written on as it is where it shows exactly the rectangle (one screen, or the
        // rectangle spans them all); otherwise decoded and cut.
        if (std::optional<PassedOnPng> png = pngToPassOn(picture->png)) {
            const Expected<QRect> cut = desktopPictureCut(png->size, screenRects, rootRect);
            if (cut && *cut == QRect(QPoint(0, 0), png->size)) {
                qCDebug(logPortal) << "the desktop's PNG file is the picture of" << rootRect;
                co_return PngOrPixels{std::move(png->bytes), png->size, {}};
            }
        }
        image.loadFromData(picture->png);
        if (image.isNull())
            co_return DesktopPictureError::unreadable;
    }
    Expected<QImage> cut = cutDesktopPicture(image, screenRects, rootRect);
    if (!cut)
        co_return cut.error();
    co_return PngOrPixels{{}, cut->size(), std::move(*cut)};
}

bool WaylandPlatform::desktopPicksWindow() const
{
    return !m_compositorWindows && m_source->picksWindows();
}

QCoro::Task<Expected<QImage>> WaylandPlatform::pictureOfPickedWindow()
{
    if (!desktopPicksWindow())
        co_return CaptureError::noWindowSelected;
    const Expected<QImage> picture = co_await m_source->takePickedWindow();
    if (!picture && picture.error().is(DesktopPictureError::refused))
        co_return CaptureError::accessDenied;
    co_return picture;
}

SessionTraits WaylandPlatform::sessionTraits() const
{
    SessionTraits traits;
    traits.managedOverlays = true;
    // Mutter gives the pointer to an Xwayland window anywhere in its rectangle whenever Xwayland
    // has drawn it anew, until the window's input shape changes again; KWin routes the pointer to
    // Xwayland's windows by their rectangles alone, so their input shape lets clicks through only
    // to other windows on Xwayland.
    traits.inputShapesUnreliable =
        m_session.desktop == DesktopKind::gnome || m_session.desktop == DesktopKind::kde;
    traits.desktopPicksWindow = desktopPicksWindow();
    if (traits.desktopPicksWindow)
        traits.windowSelectionNote = QCoreApplication::translate(
            "lumisnap::WaylandPlatform",
            "This desktop does not show Lumisnap its windows: Capture Window opens the desktop's own "
            "screenshot dialog. Choose the window there, then take the screenshot.");
    if (!m_compositorWindows && !traits.desktopPicksWindow)
        traits.windowSelectionUnavailable = QCoreApplication::translate(
            "lumisnap::WaylandPlatform",
            "Capture Window does not work on Wayland desktops yet: the desktop does not tell "
            "Lumisnap where the windows of other programs are. Use Capture Area around the window "
            "instead.");
    // The desktop asks for its consent in its own dialog, or offers no way to post input at all.
    traits.eventPostingSettingsButton = false;
    // Without the compositor's window list, the region is captured wherever it lies.
    if (!m_compositorWindows)
        traits.scrollTargetUnwatched = QCoreApplication::translate(
            "lumisnap::WaylandPlatform",
            "This desktop does not tell Lumisnap where the windows of other programs are: if the "
            "window moves or is covered, the capture notices only when the frames stop lining up.");
    return traits;
}

ScreenAccessAdvice WaylandPlatform::screenAccessAdvice() const
{
    ScreenAccessAdvice advice;
    advice.title =
        QCoreApplication::translate("lumisnap::WaylandPlatform", "Screen Recording access is required");
    if (!m_sourceAvailable) {
        const QString package = portalPackageFor(m_session.desktop);
        const QString extra = m_session.desktop == DesktopKind::wlroots
                                  ? QCoreApplication::translate("lumisnap::WaylandPlatform",
                                                                " and pipewire (which it needs running)")
                                  : QString();
        advice.message =
            QCoreApplication::translate(
                "lumisnap::WaylandPlatform",
                "On Wayland, Lumisnap takes screenshots through the desktop's screenshot portal, "
                "and none answers in this session. Install the Debian package %1%2, then log out "
                "and back in. No settings page changes this.")
                .arg(package, extra);
    } else if (m_refused) {
        advice.message = QCoreApplication::translate(
            "lumisnap::WaylandPlatform",
            "GNOME was asked \"Allow Applications to Take Screenshots?\" and the answer was Deny. GNOME "
            "remembers it for every program outside a Flatpak sandbox, and GNOME Settings has no switch for "
            "it. To be asked again, forget the answer from a terminal:\n\n"
            "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path "
            "/org/freedesktop/impl/portal/PermissionStore --method "
            "org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot ''\n\n"
            "then capture again and choose Allow.");
    } else {
        advice.message = QCoreApplication::translate(
            "lumisnap::WaylandPlatform",
            "The desktop's screenshot portal refused or failed to take the screenshot. Where the "
            "desktop asked, capture again and choose Allow; otherwise the portal's messages in "
            "the session's log (journalctl --user) say why. No settings page changes this.");
    }
    return advice;
}

} // namespace lumisnap
