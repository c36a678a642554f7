#include "platform/wayland/session.h"

#include <QCoreApplication>
#include <algorithm>

namespace lumisnap {

namespace {

DesktopKind desktopFromName(const QString &name)
{
    const QStringList entries = name.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    auto has = [&entries](std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char *n) { return entries.contains(QLatin1String(n)); });
    };
    if (has({"gnome", "gnome-classic", "gnome-flashback", "ubuntu", "unity"}))
        return DesktopKind::gnome;
    if (has({"kde", "plasma"}))
        return DesktopKind::kde;
    if (has({"sway", "wlroots", "river", "wayfire", "hyprland", "labwc", "phosh"}))
        return DesktopKind::wlroots;
    return DesktopKind::other;
}

} // namespace

SessionInfo sessionFromEnvironment(const QProcessEnvironment &environment)
{
    SessionInfo session;
    session.wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
                      environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                              .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    session.desktopName = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    session.desktop = desktopFromName(session.desktopName);
    if (session.desktop == DesktopKind::other) {
        if (environment.contains(QStringLiteral("SWAYSOCK")))
            session.desktop = DesktopKind::wlroots;
        else if (environment.contains(QStringLiteral("GNOME_SETUP_DISPLAY")))
            session.desktop = DesktopKind::gnome;
        else if (environment.contains(QStringLiteral("KDE_FULL_SESSION")))
            session.desktop = DesktopKind::kde;
    }
    return session;
}

bool looksLikeXwayland(const QStringList &outputNames, bool rootReadable)
{
    return !rootReadable && !outputNames.isEmpty() &&
           std::all_of(outputNames.begin(), outputNames.end(),
                       [](const QString &name) { return name.startsWith(QLatin1String("XWAYLAND")); });
}

QString portalPackageFor(DesktopKind desktop)
{
    switch (desktop) {
    case DesktopKind::gnome:
        return QStringLiteral("xdg-desktop-portal-gnome");
    case DesktopKind::kde:
        return QStringLiteral("xdg-desktop-portal-kde");
    case DesktopKind::wlroots:
        return QStringLiteral("xdg-desktop-portal-wlr");
    case DesktopKind::other:
        break;
    }
    return QCoreApplication::translate("lumisnap::WaylandSession",
                                       "the xdg-desktop-portal backend of your desktop");
}

} // namespace lumisnap
