#pragma once

#include "platform/wayland/remote_desktop_portal.h"
#include "platform/wayland/wheel_poster.h"

#include <QDBusConnection>
#include <QList>
#include <QRect>

#include <functional>
#include <memory>

namespace lumisnap {

// The wheel through the desktop's RemoteDesktop portal (GNOME, KDE): the user allows it in the
// desktop's dialog once per scrolling capture, and the session is closed when the capture ends.
// Without a screen cast the pointer moves only relatively: on a single screen it is pushed into the
// screen's bottom-right corner, where the compositor holds it, and moved back onto the point from
// there (never the top-left corner: GNOME opens its overview there). With several screens the
// corner it lands in is not known, and the wheel turns wherever the user left the pointer.
// `screens` gives the screens' rectangles (root coordinates = the compositor's layout).
std::unique_ptr<WheelPoster> makeRemoteDesktopPoster(QDBusConnection bus,
                                                     std::function<QList<QRect>()> screens);

} // namespace lumisnap
