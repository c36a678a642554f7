#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace lumisnap {

// The desktops whose screenshot services and settings differ.
enum class DesktopKind { gnome, kde, wlroots, other };

// The kind of desktop session the program was started in.
struct SessionInfo {
    bool wayland = false;
    DesktopKind desktop = DesktopKind::other;
    // XDG_CURRENT_DESKTOP as given, for messages; empty when unset.
    QString desktopName;

    friend bool operator==(const SessionInfo &, const SessionInfo &) = default;
};

// The session as the environment describes it: Wayland when WAYLAND_DISPLAY is set or
// XDG_SESSION_TYPE says "wayland"; the desktop from XDG_CURRENT_DESKTOP (a colon-separated list,
// any entry of which may name it), else from the variables that compositors set themselves.
SessionInfo sessionFromEnvironment(const QProcessEnvironment &environment);

// Whether an X server's screens are Xwayland's: its RandR outputs are named "XWAYLAND…" and its
// root window cannot be read. A Wayland session whose environment does not say so (a program
// started from a service that lacks the variables) is recognised by this.
bool looksLikeXwayland(const QStringList &outputNames, bool rootReadable);

// The Debian package that brings the desktop's screenshot service.
QString portalPackageFor(DesktopKind desktop);

} // namespace lumisnap
