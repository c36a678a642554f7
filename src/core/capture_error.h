#pragma once

#include "core/error.h"

namespace lumisnap {

// Errors of capturing and of image handling, in their fixed order.
enum class CaptureError {
    accessDenied,
    noActiveScreen,
    noWindowSelected,
    windowUnavailable,
    emptyCapture,
};

template <> struct ErrorTraits<CaptureError> {
    static constexpr const char *domain = "CaptureError";
    static QString message(CaptureError error);
};

} // namespace lumisnap
