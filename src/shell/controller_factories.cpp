#include "shell/controller_factories.h"

#include "editor/annotation_window_controller.h"
#include "scrolling/scrolling_capture_window_controller.h"
#include "selection/area_selection_controller.h"
#include "selection/window_selection_controller.h"

namespace lumisnap {

CaptureControllerFactories makeControllerFactories(Platform &platform, AlertPresenter &alerts,
                                                   std::function<bool()> startedFromMenu)
{
    CaptureControllerFactories factories;
    factories.areaSelection = makeAreaSelectionFactory(platform, alerts, startedFromMenu);
    factories.scrollingCapture = makeScrollingCaptureFactory(platform);
    factories.windowSelection = makeWindowSelectionFactory(platform, alerts, startedFromMenu);
    factories.annotationWindow = makeAnnotationWindowFactory(alerts, platform);
    return factories;
}

} // namespace lumisnap
