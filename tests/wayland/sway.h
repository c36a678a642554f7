#pragma once

#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <functional>

namespace lumisnap::testing {

// sway's own command line: real input through its seat, and what its tree says. Headless sway has
// no input devices, so its seat offers no pointer to clients until a device is added: a test adds
// one of its own (a virtual pointer), which sway's cursor commands then move and click.
bool swaymsg(const QStringList &arguments);
bool swayPointerAt(QPoint p);
bool swayClick();

// The rectangle of the first window in sway's tree that `matches`; null when none does.
QRect swayWindowRect(const std::function<bool(const QJsonObject &)> &matches);

} // namespace lumisnap::testing
