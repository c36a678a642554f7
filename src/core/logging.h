#pragma once

#include <QLoggingCategory>

// The program's diagnostics, one category per area a user may want to trace. All of them are off
// for debug messages unless turned on, e.g.
//   QT_LOGGING_RULES='lumisnap.*.debug=true' lumisnap
//   QT_LOGGING_RULES='lumisnap.capture.debug=true;lumisnap.x11.debug=true' lumisnap full -o x.png
// Warnings are on by default.
namespace lumisnap {

// The capture flows: which command runs, the grab's method and its fallbacks, own-window hiding,
// the waits and their deadlines.
Q_DECLARE_LOGGING_CATEGORY(logCapture)
// The X11 platform: extensions found, the grab requests made, window-list reads, synthetic input.
Q_DECLARE_LOGGING_CATEGORY(logX11)
// The desktop portals and other Wayland-session services: requests, answers, time-outs.
Q_DECLARE_LOGGING_CATEGORY(logPortal)
// Scrolling capture: each step, the wheel clicks sent, what the stitcher matched.
Q_DECLARE_LOGGING_CATEGORY(logScrolling)
// The capture store: autosave countdowns and writes, spool writes, files saved.
Q_DECLARE_LOGGING_CATEGORY(logStore)

} // namespace lumisnap
