#include "scrolling/scrolling_capture_error.h"

namespace lumisnap {

QString ErrorTraits<ScrollingCaptureError>::message(ScrollingCaptureError error)
{
    switch (error) {
    case ScrollingCaptureError::changedSize:
        return QStringLiteral("The capture area changed size. Keep the window and display in place.");
    case ScrollingCaptureError::noOverlap:
        return QStringLiteral("Could not align this section. Scroll back a little and retry. Keep fixed "
                              "headers and sidebars outside the capture area.");
    case ScrollingCaptureError::limitReached:
        return QStringLiteral(
            "This capture has reached its image memory limit. Finish it and start another capture.");
    case ScrollingCaptureError::invalidImage:
        return QStringLiteral("The selected area could not be captured.");
    }
    return {};
}

} // namespace lumisnap
