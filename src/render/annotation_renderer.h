#pragma once

#include "core/capture_types.h"
#include "core/error.h"

#include <QImage>
#include <QPainter>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QUuid>

namespace lumisnap {

// The base image with every annotation applied: pixelated regions, then blurred regions, then
// the drawn marks, in list order. Same pixel size and point size as the base. Fails with
// CaptureError::emptyCapture for an image without pixels.
Expected<QImage> renderAnnotations(const QImage &base, const QList<Annotation> &annotations);

// Draws one mark that is drawn rather than applied to the pixels (every tool but pixelate and
// blur, which draw nothing here) with `painter`, whose units are pixels of an image of
// `imagePixels` with the origin at its top-left corner. A step mark shows `stepNumber`. The
// renderer draws every mark this way; the editor's canvas does too, through a scaled painter,
// so that a mark on screen has the geometry of the exported one.
void drawAnnotation(QPainter &painter, const Annotation &annotation, QSize imagePixels, int stepNumber);

// Draws the drawn marks of `annotations` in list order, each in a state of its own, numbering
// the steps 1, 2, 3, ... in list order. The mark whose id is `skip` is left out (it still counts
// as a step if it is one).
void drawAnnotations(QPainter &painter, const QList<Annotation> &annotations, QSize imagePixels,
                     const QUuid &skip = {});

// --- Redactions on a part of the image ---------------------------------------------------------
// The pixel work of pixelate and blur marks, done only where it is needed, with exactly the
// pixels a full render gives there.

// The pixels a pixelate or blur mark can change on an image of this size (empty for marks that
// change nothing and for the other tools).
QRect redactionFootprint(const Annotation &annotation, QSize imagePixels);

// Where the redactions (pixelate and blur, in list order) of `after` can give other pixels than
// those of `before` on an image of this size: the footprints of the marks that differ, the later
// pixelated regions that read them, and the blurred regions that read either. The lists are
// compared by their common beginning and end, so adding, removing or changing one mark anywhere
// gives a small area.
QRect redactionChangeArea(const QList<Annotation> &before, const QList<Annotation> &after, QSize imagePixels);

// Renders the redactions of `annotations` onto `base` within `area` and writes the result there
// into `target` (Format_ARGB32_Premultiplied, the base's pixel size): exactly the pixels
// renderAnnotations(base, redactions) has in that area. Reads only the part of the base the area
// depends on. Fails with CaptureError::emptyCapture without pixels or for a target that does not
// fit; the target is then unchanged.
Expected<void> renderRedactions(QImage &target, const QImage &base, const QList<Annotation> &annotations,
                                const QRect &area);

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
