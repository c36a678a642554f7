#include "shell/session_platform.h"

#include "platform/wayland/kwin_fake_input.h"
#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/kwin_windows.h"
#include "platform/wayland/remote_desktop_poster.h"
#include "platform/wayland/screencopy_source.h"
#include "platform/wayland/session.h"
#include "platform/wayland/virtual_pointer.h"
#include "platform/wayland/wayland_platform.h"
#include "platform/x11/x11_platform.h"

#include <QDBusConnection>
#include <QProcessEnvironment>

#include <QCoreApplication>
#include <algorithm>
#include <functional>

namespace lumisnap {

namespace {

SessionInfo currentSession()
{
    return sessionFromEnvironment(QProcessEnvironment::systemEnvironment());
}

bool isWaylandSession(const SessionInfo &session, Platform &display)
{
    if (session.wayland)
        return true;
    QStringList names;
    for (const ScreenInfo &screen : display.screens())
        names.append(screen.name);
    // Reading the root is only tried where every output is named as Xwayland names them.
    return !names.isEmpty() && std::all_of(names.begin(), names.end(), [](const QString &name) {
        return name.startsWith(QLatin1String("XWAYLAND"));
    }) && looksLikeXwayland(names, display.preflightScreenCaptureAccess());
}

// A source made on first use: a portal that only stands behind the compositor's own screen copy
// costs no session bus connection while the screen copy serves.
class SourceOnFirstUse : public WholeDesktopSource {
public:
    explicit SourceOnFirstUse(std::function<std::unique_ptr<WholeDesktopSource>()> make)
        : m_make(std::move(make))
    {
    }

    bool isAvailable() override { return source().isAvailable(); }
    bool isRefused() override { return source().isRefused(); }
    QCoro::Task<Expected<QImage>> takePicture() override { return source().takePicture(); }
    bool picksWindows() override { return source().picksWindows(); }
    QCoro::Task<Expected<QImage>> takePickedWindow() override { return source().takePickedWindow(); }

private:
    WholeDesktopSource &source()
    {
        if (!m_source)
            m_source = m_make();
        return *m_source;
    }

    std::function<std::unique_ptr<WholeDesktopSource>()> m_make;
    std::unique_ptr<WholeDesktopSource> m_source;
};

} // namespace

void chooseQtPlatform()
{
    if (currentSession().wayland && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

Expected<std::unique_ptr<Platform>> connectDisplay()
{
    Expected<std::unique_ptr<Platform>> display = X11Platform::connect();
    if (!display && currentSession().wayland)
        return Error::system(
            QCoreApplication::translate(
                "lumisnap::SessionPlatform",
                "Lumisnap shows its windows through Xwayland, and no X display is reachable "
                "(%1). Enable Xwayland in the compositor, or install the Debian package xwayland.")
                .arg(display.error().message()));
    return display;
}

std::unique_ptr<Platform> adaptToSession(std::unique_ptr<Platform> display)
{
    SessionInfo session = currentSession();
    if (!isWaylandSession(session, *display))
        return display;
    session.wayland = true;
    const DesktopKind desktop = session.desktop;
    std::unique_ptr<WholeDesktopSource> source = std::make_unique<SourceOnFirstUse>(
        [desktop] { return makePortalSource(QDBusConnection::sessionBus(), desktop); });
    // Where the compositor copies screens itself (wlroots), that is faster than its portal;
    // KWin's own interface, where KWin grants it, needs no dialog. GNOME's compositor offers
    // neither: there the portal it is. LUMISNAP_WAYLAND_CAPTURE=portal keeps to the portal.
    if (qEnvironmentVariable("LUMISNAP_WAYLAND_CAPTURE") != QLatin1String("portal")) {
        if (session.desktop == DesktopKind::kde)
            source = makeKWinSource(QDBusConnection::sessionBus(), std::move(source));
        else if (session.desktop != DesktopKind::gnome)
            source = makeScreencopySource(std::move(source));
    }
    // sway lists its windows on its IPC socket; KWin to a script of ours that it runs.
    std::unique_ptr<CompositorWindows> windows = makeSwayWindows(qEnvironmentVariable("SWAYSOCK"));
    if (!windows && session.desktop == DesktopKind::kde)
        windows = makeKWinWindows(QDBusConnection::sessionBus());
    // The wheel of Auto-Scroll: wlroots compositors take it from a virtual pointer of ours, with no
    // dialog (connected when a scrolling capture first needs it).
    // KWin takes it from its fake input interface, with no dialog, where the desktop entry asks for
    // that interface. GNOME asks the user in the dialog of its remote desktop portal.
    std::unique_ptr<WheelPoster> wheel;
    if (session.desktop == DesktopKind::wlroots || session.desktop == DesktopKind::other) {
        wheel = makeVirtualPointerPoster();
    } else if (session.desktop == DesktopKind::kde) {
        wheel = makeKWinFakeInputPoster();
    } else {
        const Platform *xwayland = display.get(); // kept by the Wayland platform
        wheel = makeRemoteDesktopPoster(QDBusConnection::sessionBus(), [xwayland] {
            QList<QRect> screens;
            for (const ScreenInfo &screen : xwayland->screens())
                screens.append(screen.rootGeometry);
            return screens;
        });
    }
    return std::make_unique<WaylandPlatform>(std::move(display), std::move(session), std::move(source),
                                             std::move(windows), std::move(wheel));
}

Expected<std::unique_ptr<Platform>> connectSessionPlatform()
{
    Expected<std::unique_ptr<Platform>> display = connectDisplay();
    if (!display)
        return display.error();
    return adaptToSession(std::move(*display));
}

} // namespace lumisnap
