#include "shell/controller_factories.h"

namespace lumisnap {

CaptureControllerFactories makeControllerFactories([[maybe_unused]] Platform &platform)
{
    CaptureControllerFactories factories;
    return factories;
}

} // namespace lumisnap
