#pragma once

#include "core/capture_types.h"
#include "core/error.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace lumisnap {

// The base image with every annotation applied: pixelated regions, then blurred regions, then
// the drawn marks, in list order. Same pixel size and point size as the base. Fails with
// CaptureError::emptyCapture for an image without pixels.
Expected<QImage> renderAnnotations(const QImage &base, const QList<Annotation> &annotations);

// The sizes of one mark on an image of the given pixel size, in pixels. They all follow the
// shorter side, so a mark looks the same relative to the capture at any resolution.
struct AnnotationMetrics {
    double baseWidth = 0;        // shorter side times the width's factor
    double strokeWidth = 0;      // shapes, lines and arrows; never below 1
    double arrowHeadLength = 0;  // each of the two head strokes
    double cornerRadius = 0;     // rectangles
    double highlighterWidth = 0; // highlighter marks
    double textSize = 0;         // text marks
    double stepRadius = 0;       // step badges; also their number's size
};
AnnotationMetrics annotationMetrics(QSize imagePixels, StrokeWidth width);

// The side of the square blocks a pixelated region of w x h pixels is made of.
int pixelateCellSize(int regionWidth, int regionHeight);

// The Gaussian sigma, in pixels, of blurred regions on an image of this pixel size.
double blurSigma(QSize imagePixels);

// The pixels a pixelate mark covers on an image of this size: its rectangle rounded outwards and
// clipped to the image. Empty for marks with NaN coordinates.
QRect pixelateRegion(const Annotation &annotation, QSize imagePixels);

// The area a blur mark covers, in (fractional) pixels with the origin top-left. Null for marks
// with NaN coordinates.
QRectF blurRegion(const Annotation &annotation, QSize imagePixels);

} // namespace lumisnap
