// Compiled only as lumisnap_scrolling sees its includes: must not find the selection's headers.
#include "scrolling/scrolling_capture_model.h"

#include "selection/frozen_screens.h"
