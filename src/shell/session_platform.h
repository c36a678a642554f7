#pragma once

#include "core/error.h"

#include <memory>

namespace lumisnap {

class Platform;

// Keeps Qt on its xcb platform, through Xwayland, in a Wayland session unless the user chose a
// platform (QT_QPA_PLATFORM): there the tray menu, dialogs and keyboard and pointer grabs work,
// while Qt's native Wayland platform turns the menu into a tiled window and is refused grabs.
// Call before the QGuiApplication is made.
void chooseQtPlatform();

// The desktop the program runs on: the X11 platform on DISPLAY; in a Wayland session (by its
// environment, or an X server that is plainly Xwayland) that X11 platform under Xwayland, with
// screen pictures from the compositor. Needs a QCoreApplication.
Expected<std::unique_ptr<Platform>> connectSessionPlatform();

// connectSessionPlatform in two steps, for the tray program, which must reach the display before
// Qt does (Qt aborts without one) but the session bus only once the application exists.
Expected<std::unique_ptr<Platform>> connectDisplay();
std::unique_ptr<Platform> adaptToSession(std::unique_ptr<Platform> display);

} // namespace lumisnap
