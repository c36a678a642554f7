#pragma once

#include "core/cancellation.h"
#include "core/error.h"

namespace lumisnap {

// Errors of the stitcher and of the scrolling capture, in their fixed order.
enum class ScrollingCaptureError {
    changedSize,
    noOverlap,
    limitReached,
    invalidImage,
};

template <> struct ErrorTraits<ScrollingCaptureError> {
    static constexpr const char *domain = "ScrollingCaptureError";
    static QString message(ScrollingCaptureError error);
};

} // namespace lumisnap
