#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace lumisnap {

// Where the editor's canvas shows the capture, in canvas coordinates (origin top-left, y down,
// points). The raster (the preview, or the base image without one) fills the image rectangle;
// annotation positions, fractions of the base image, map through the source rectangle.
struct CanvasGeometry {
    QRectF imageRect;   // where the raster is drawn: 92 % of the fitting size, centred
    QRectF sourceRect;  // where the whole base image lies
    QRectF contentRect; // where the visible screenshot lies; marks are clipped to it
    double contentCornerRadius = 0;
    double viewScale = 0; // screen points per pixel of the base image

    // The normalised image point under a canvas point, each component clamped to 0...1.
    QPointF normalized(QPointF canvasPoint) const;
    // The canvas point of a normalised image point.
    QPointF canvasPoint(QPointF normalized) const;
    // Whether a canvas point lies on the base image (the source rectangle, edges included).
    bool isOnSource(QPointF canvasPoint) const;
};

// The geometry for a canvas of `area` showing a raster of `rasterPoints` (its size in points)
// whose source and content frames (fractions of the raster) and corner radius fraction come from
// the preview; the base image has `basePixels` pixels.
CanvasGeometry canvasGeometry(QSizeF area, QSizeF rasterPoints, const QRectF &sourceFrame,
                              const QRectF &contentFrame, double cornerRadiusFraction, QSizeF basePixels);

} // namespace lumisnap
