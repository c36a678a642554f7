#include "core/capture_error.h"

namespace lumisnap {

QString ErrorTraits<CaptureError>::message(CaptureError error)
{
    switch (error) {
    case CaptureError::accessDenied:
        return QStringLiteral("Lumisnap needs Screen Recording access.");
    case CaptureError::noActiveScreen:
        return QStringLiteral("Lumisnap could not find the active display.");
    case CaptureError::noWindowSelected:
        return QStringLiteral("No window was selected.");
    case CaptureError::windowUnavailable:
        return QStringLiteral("The selected window is no longer available.");
    case CaptureError::emptyCapture:
        return QStringLiteral("The screenshot did not contain image data.");
    }
    return {};
}

} // namespace lumisnap
