#include "shell/controller_factories.h"

#include "editor/annotation_window_controller.h"
#include "scrolling/scrolling_capture_window_controller.h"
#include "selection/area_selection_controller.h"
#include "selection/window_selection_controller.h"
#include "tray/capture_tray_window_controller.h"
#include "tray/pinned_shot_panel.h"

namespace lumisnap {

CaptureControllerFactories makeControllerFactories(Platform &platform, AlertPresenter &alerts,
                                                   const std::function<bool()> &startedFromMenu)
{
    CaptureControllerFactories factories;
    factories.areaSelection = makeAreaSelectionFactory(platform, alerts, startedFromMenu);
    factories.scrollingCapture = makeScrollingCaptureFactory(platform);
    factories.windowSelection = makeWindowSelectionFactory(platform, alerts, startedFromMenu);
    factories.annotationWindow = makeAnnotationWindowFactory(alerts, platform);
    factories.tray = makeCaptureTrayFactory();
    factories.pinnedShot = makePinnedShotFactory(platform);
    return factories;
}

} // namespace lumisnap
