#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace lumisnap {

// A capture is a QImage whose devicePixelRatio carries the point size: point size = pixel size
// divided by the ratio. A null QImage has no representation at all.

// An independent, writable copy of the image's pixels in a 32-bit ARGB premultiplied format,
// with the source's devicePixelRatio. Fails with CaptureError::emptyCapture for a null image.
Expected<QImage> bitmapRepresentation(const QImage &image);

// The pixel width and height of the image (0 x 0 for a null image).
QSizeF pixelSize(const QImage &image);

// The image's size in points.
QSizeF pointSize(const QImage &image);

// The image encoded as PNG. Fails with CaptureError::emptyCapture when there are no pixels or
// the encoder produces nothing.
Expected<QByteArray> pngData(const QImage &image);

} // namespace lumisnap
