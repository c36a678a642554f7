#pragma once

#include "app/capture_controllers.h"

namespace lumisnap {

class AlertPresenter;
class Platform;

// The windows the store drives, one factory per kind (see capture_controllers.h). Each window's
// code registers its factory here; a kind without one ends its command at once.
// `startedFromMenu` tells whether the command being started was chosen in a menu of ours, which
// must have closed before the screen is read.
CaptureControllerFactories makeControllerFactories(Platform &platform, AlertPresenter &alerts,
                                                   const std::function<bool()> &startedFromMenu);

} // namespace lumisnap
