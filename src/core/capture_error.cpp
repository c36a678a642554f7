#include "core/capture_error.h"
#include <QCoreApplication>

namespace lumisnap {

QString ErrorTraits<CaptureError>::message(CaptureError error)
{
    switch (error) {
    case CaptureError::accessDenied:
        return QCoreApplication::translate("lumisnap::CaptureError",
                                           "Lumisnap needs Screen Recording access.");
    case CaptureError::noActiveScreen:
        return QCoreApplication::translate("lumisnap::CaptureError",
                                           "Lumisnap could not find the active display.");
    case CaptureError::noWindowSelected:
        return QCoreApplication::translate("lumisnap::CaptureError", "No window was selected.");
    case CaptureError::windowUnavailable:
        return QCoreApplication::translate("lumisnap::CaptureError",
                                           "The selected window is no longer available.");
    case CaptureError::emptyCapture:
        return QCoreApplication::translate("lumisnap::CaptureError",
                                           "The screenshot did not contain image data.");
    }
    return {};
}

} // namespace lumisnap
