#pragma once

#include "app/capture_types.h"
#include "app/error.h"

#include <QImage>
#include <QList>

namespace lumisnap {

// The base image with every annotation applied: pixelated regions, then blurred regions, then
// the drawn marks, in list order. Same pixel size and point size as the base. Fails with
// CaptureError::emptyCapture for an image without pixels.
Expected<QImage> renderAnnotations(const QImage &base, const QList<Annotation> &annotations);

} // namespace lumisnap
