#pragma once

#include "core/capture_types.h"
#include "core/error.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <optional>

namespace lumisnap {

// The measured frame of one source image, in pixels of the source (origin top-left, y down).
struct BackgroundLayout {
    double sourcePixelWidth = 0;
    double sourcePixelHeight = 0;
    QRectF contentRect; // the visible pixels' bounding box, or the whole bitmap
    double borderWidth = 0;
    double cornerRadius = 0;

    double canvasWidth() const { return contentRect.width() + 2 * borderWidth; }
    double canvasHeight() const { return contentRect.height() + 2 * borderWidth; }
    // Fractions of the canvas: where the whole, untrimmed source lies.
    QRectF sourceFrame() const;
    // Fractions of the canvas: where the visible content lies.
    QRectF contentFrame() const;
    // The content's corner radius over the canvas width.
    double cornerRadiusFraction() const;

    friend bool operator==(const BackgroundLayout &, const BackgroundLayout &) = default;
};

// The frame's size formulas, in pixels.
// Background border on each side of content of the given size.
double backgroundBorderWidth(double contentWidth, double contentHeight);
// Corner radius of the content's rounded clip.
double contentCornerRadius(double contentWidth, double contentHeight);
// Corner radius of the canvas itself.
double canvasCornerRadius(double canvasWidth, double canvasHeight);

// The bounding box of the pixels whose alpha byte is above 1, or the whole image when it has no
// alpha channel or no such pixel.
QRect visiblePixelBounds(const QImage &image);

// Measures the frame of `image`. Fails with CaptureError::emptyCapture without pixels.
Expected<BackgroundLayout> backgroundLayout(const QImage &image);

// `image` cut to the layout's content, with rounded corners, centred on a canvas filled with
// `style`, the canvas's own corners transparent. Without a layout, one is measured on `image`.
Expected<QImage> composeBackground(const QImage &image, const std::optional<BackgroundLayout> &layout,
                                   CaptureBackgroundStyle style);

// Composes again the part of `canvas` (made by composeBackground from an image of the same size
// with the same layout and style) that shows `imageArea` of `image` (in the image's pixels),
// with the pixels composeBackground gives there. Returns the canvas area composed. Fails with
// CaptureError::emptyCapture when the canvas does not fit the layout; it is then unchanged.
Expected<QRect> composeBackgroundArea(QImage &canvas, const QImage &image, const BackgroundLayout &layout,
                                      CaptureBackgroundStyle style, const QRect &imageArea);

} // namespace lumisnap
