#include "scrolling/scrolling_capture_error.h"
#include <QCoreApplication>

namespace lumisnap {

QString ErrorTraits<ScrollingCaptureError>::message(ScrollingCaptureError error)
{
    switch (error) {
    case ScrollingCaptureError::changedSize:
        return QCoreApplication::translate(
            "lumisnap::ScrollingCaptureError",
            "The capture area changed size. Keep the window and display in place.");
    case ScrollingCaptureError::noOverlap:
        return QCoreApplication::translate(
            "lumisnap::ScrollingCaptureError",
            "Could not align this section. Scroll back a little and retry. Keep fixed "
            "headers and sidebars outside the capture area.");
    case ScrollingCaptureError::limitReached:
        return QCoreApplication::translate(
            "lumisnap::ScrollingCaptureError",
            "This capture has reached its image memory limit. Finish it and start another capture.");
    case ScrollingCaptureError::invalidImage:
        return QCoreApplication::translate("lumisnap::ScrollingCaptureError",
                                           "The selected area could not be captured.");
    }
    return {};
}

} // namespace lumisnap
