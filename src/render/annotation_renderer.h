#pragma once

#include "core/capture_types.h"
#include "core/error.h"

#include <QImage>
#include <QList>
#include <QPainter>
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

// What changes between two lists of redactions (pixelate and blur, in list order) on an image of
// this size. The lists are compared by their common beginning and end, so adding, removing or
// changing one mark anywhere gives a small area, unless it pixelates: the blur reads whole rows
// and columns of the pixelated image, so a pixelation change reaches every blurred region.
struct RedactionChange {
    QRect area;      // pixels whose rendered value may differ
    QRect pixelated; // pixels of the blur's input (the base after pixelation) that may differ
};
RedactionChange redactionChange(const QList<Annotation> &before, const QList<Annotation> &after,
                                QSize imagePixels);

// The blur's input, the base with the pixelate marks of `annotations` applied, after the blur's
// rows pass (see gaussianBlurRows): what renderRedactions makes blurred pixels from, at the cost
// of their columns alone. A Format_ARGB32_Premultiplied image of the base's pixel size.
Expected<QImage> blurInputRows(const QImage &base, const QList<Annotation> &annotations);

// Brings rows [fromRow, toRow) of `rows`, made by blurInputRows, up to date with `annotations`
// after their pixelation changed only there; the other rows are left as they are.
Expected<void> updateBlurInputRows(QImage &rows, const QImage &base, const QList<Annotation> &annotations,
                                   int fromRow, int toRow);

// Renders the redactions of `annotations` onto `base` within `area` and writes the result there
// into `target` (Format_ARGB32_Premultiplied, the base's pixel size): exactly the pixels
// renderAnnotations(base, redactions) has in that area. `blurRows` is blurInputRows(base,
// annotations); it is read only for the columns of blur marks in the area. Of the base, reads
// only the area and the pixelated regions that reach into it. Fails with
// CaptureError::emptyCapture without pixels or for a target or rows pass that does not fit; the
// target is then unchanged.
Expected<void> renderRedactions(QImage &target, const QImage &base, const QList<Annotation> &annotations,
                                const QRect &area, const QImage &blurRows);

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
