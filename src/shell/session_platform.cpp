#include "shell/session_platform.h"

#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/screencopy_source.h"
#include "platform/wayland/session.h"
#include "platform/wayland/wayland_platform.h"
#include "platform/x11/x11_platform.h"

#include <QDBusConnection>
#include <QProcessEnvironment>

#include <QCoreApplication>
#include <algorithm>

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
    std::unique_ptr<WholeDesktopSource> source =
        makePortalSource(QDBusConnection::sessionBus(), session.desktop);
    // Where the compositor copies screens itself (wlroots), that is faster than its portal;
    // KWin's own interface, where KWin grants it, needs no dialog.
    // LUMISNAP_WAYLAND_CAPTURE=portal keeps to the portal.
    if (qEnvironmentVariable("LUMISNAP_WAYLAND_CAPTURE") != QLatin1String("portal")) {
        if (session.desktop == DesktopKind::kde)
            source = makeKWinSource(QDBusConnection::sessionBus(), std::move(source));
        else
            source = makeScreencopySource(std::move(source));
    }
    // sway lists its windows on its IPC socket.
    std::unique_ptr<CompositorWindows> windows = makeSwayWindows(qEnvironmentVariable("SWAYSOCK"));
    return std::make_unique<WaylandPlatform>(std::move(display), std::move(session), std::move(source),
                                             std::move(windows));
}

Expected<std::unique_ptr<Platform>> connectSessionPlatform()
{
    Expected<std::unique_ptr<Platform>> display = connectDisplay();
    if (!display)
        return display.error();
    return adaptToSession(std::move(*display));
}

} // namespace lumisnap
