#include "shell/controller_factories.h"

#include "selection/area_selection_controller.h"

namespace lumisnap {

CaptureControllerFactories makeControllerFactories(Platform &platform, AlertPresenter &alerts)
{
    CaptureControllerFactories factories;
    factories.areaSelection = makeAreaSelectionFactory(platform, alerts);
    return factories;
}

} // namespace lumisnap
