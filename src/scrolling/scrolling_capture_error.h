#pragma once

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

// The failure of a task that stopped because it was cancelled. Callers end silently on it.
enum class TaskCancelledError {
    cancelled,
};

template <> struct ErrorTraits<TaskCancelledError> {
    static constexpr const char *domain = "TaskCancelledError";
    static QString message(TaskCancelledError error);
};

} // namespace lumisnap
