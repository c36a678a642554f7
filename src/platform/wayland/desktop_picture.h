#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

#include <optional>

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

// Where cutDesktopPicture cuts `rootRect` from a picture of `pictureSize` pixels: the rectangle
// in the picture's pixels, or layoutMismatch.
Expected<QRect> desktopPictureCut(QSize pictureSize, const QList<QRect> &screenRects, const QRect &rootRect);

// A picture of the whole desktop as a screenshot service hands it over: the bytes of the PNG
// file that it wrote, not yet decoded, or else the pixels.
struct DesktopPictureData {
    QByteArray png;
    QImage image;
};

// A PNG file that a screenshot service wrote, to be written on as the program's own PNG: 8 bits
// per channel (RGB or RGBA), not interlaced, every chunk whole with its checksum right. The text
// and time chunks (which name the service's program and the moment) are left out.
struct PassedOnPng {
    QByteArray bytes;
    QSize size;
};
std::optional<PassedOnPng> pngToPassOn(const QByteArray &file);

} // namespace lumisnap
