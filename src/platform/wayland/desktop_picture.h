#pragma once

#include "core/error.h"

#include <QImage>
#include <QList>
#include <QRect>

namespace lumisnap {

// Failures of taking a picture of the whole desktop through the desktop's screenshot service.
enum class DesktopPictureError {
    noService,      // nothing answers for screenshots on the session bus
    timedOut,       // the service took longer than the deadline
    refused,        // the user or the desktop's permission refused it
    failed,         // the service answered with an error or without a picture
    unreadable,     // the picture it named could not be read
    foreignFile,    // the file it named is not one this user just wrote
    layoutMismatch, // the picture does not match the screens' layout
};

template <> struct ErrorTraits<DesktopPictureError> {
    static constexpr const char *domain = "DesktopPictureError";
    static QString message(DesktopPictureError error);
};

// The pixels of `rootRect` (root coordinates) in `picture`, a picture of the whole desktop whose
// screens have `screenRects` (root coordinates). The picture spans the bounding box of the
// screens at one scale, which may be finer than root pixels where outputs are scaled: the cut
// keeps the picture's resolution. A picture whose two axes disagree on that scale (a screen came
// or went since) fails with layoutMismatch.
Expected<QImage> cutDesktopPicture(const QImage &picture, const QList<QRect> &screenRects,
                                   const QRect &rootRect);

} // namespace lumisnap
