#pragma once

#include "platform/wayland/wayland_platform.h"

#include <memory>

namespace lumisnap {

// Pictures of the whole desktop copied straight from a wlroots compositor (WlrScreencopy), which
// is faster than its portal (the portal runs a screenshot program for every picture). The
// connection is made on first use; where the compositor offers no screen copy, or a copy fails,
// `fallback` (the portal) takes the picture.
std::unique_ptr<WholeDesktopSource> makeScreencopySource(std::unique_ptr<WholeDesktopSource> fallback);

} // namespace lumisnap
