#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

// Where the parts of a selection overlay go. Everything is in the overlay's own coordinates:
// points, origin at the top-left corner of the screen, y down. "Below" means towards the bottom
// of the screen.
namespace lumisnap::overlay {

inline constexpr double dimmingOpacity = 0.32;

inline constexpr double borderWidth = 1.5;
inline constexpr double bracketWidth = 3;
inline constexpr double bracketOpacity = 0.95;
inline constexpr double bracketArm = 10;

inline constexpr double badgeFontSize = 12;
inline constexpr double badgePaddingWidth = 20;  // text width plus this
inline constexpr double badgePaddingHeight = 12; // text height plus this
inline constexpr double badgeGap = 8;            // between selection and badge
inline constexpr double badgeMargin = 4;         // kept from the screen's edges
inline constexpr double badgeRadius = 7;
inline constexpr double badgeOpacity = 0.72;
inline constexpr double badgeBorderOpacity = 0.9;
inline constexpr double badgeBorderWidth = 1;
inline constexpr QPointF badgeTextOffset{10, 6}; // from the badge's corner to the text box's

inline constexpr double crosshairWidth = 1;
inline constexpr double crosshairOpacity = 0.45;

inline constexpr double loupeDiameter = 116;
inline constexpr double loupeZoom = 8;
inline constexpr double loupeOffset = 20;
inline constexpr double loupePixelFrame = 8; // the square around the magnified pixel under the pointer
inline constexpr double loupePixelFrameWidth = 1.5;
inline constexpr double loupeRingInset = 0.5;
inline constexpr double loupeRingWidth = 2;

inline constexpr double readoutFontSize = 11;
inline constexpr double readoutPaddingWidth = 16;
inline constexpr double readoutHeight = 18;
inline constexpr double readoutGap = 4; // between the loupe and its readout
inline constexpr double readoutRadius = 5;
inline constexpr double readoutSwatch = 8;
inline constexpr double readoutSwatchInset = 4;
inline constexpr double readoutTextInset = 16;

inline constexpr double instructionFontSize = 18;
inline constexpr double instructionSideMargin = 24;
inline constexpr double instructionTop = 35;
inline constexpr double instructionHeight = 45;

// "320 × 200": each side rounded to whole points, halves away from zero.
QString badgeText(const QSizeF &selectionSize);

// The size badge for a text of `textSize`, below the selection, or above it when it would come
// within the margin of the screen's bottom edge; kept inside the side margins, the right one
// winning when both cannot be kept.
QRectF badgeRect(const QRectF &selection, const QSizeF &textSize, const QSizeF &viewSize);

// The corner brackets: for each corner a polyline of three points, an L of two arms along the
// selection's edges pointing inwards.
std::array<std::array<QPointF, 3>, 4> cornerBrackets(const QRectF &selection);

// The loupe's square: above and to the right of the pointer, flipped to the other side only at
// the right and top edges.
QRectF loupeRect(QPointF pointer, const QSizeF &viewSize);

// The screen's pixels per point: the bitmap's pixel width over the view's width (1 when the view
// has no width).
double pixelsPerPoint(int bitmapWidth, double viewWidth);

// The pixel under the pointer, in the bitmap's pixels (origin top-left), unrounded.
QPointF samplePoint(QPointF pointer, double scale);

// The bitmap pixels magnified by the loupe: a square of loupeDiameter / loupeZoom points around
// the sample point, grown outwards to whole pixels. It may reach beyond the bitmap.
QRect loupeSampleRect(QPointF pointer, double scale);

// The pixel whose colour the readout shows: the sample point rounded and kept inside the bitmap;
// none for a bitmap without pixels.
std::optional<QPoint> readoutPixel(QPointF samplePoint, const QSize &bitmapSize);

// "#3385FF": upper-case hexadecimal red, green, blue.
QString readoutText(int red, int green, int blue);

// The readout badge for a text `textWidth` wide, centred under the loupe.
QRectF readoutRect(const QRectF &loupe, double textWidth);

// The box the instruction text wraps in.
QRectF instructionRect(const QSizeF &viewSize);

// Everything drawn at one moment that moves with the pointer or the selection.
struct OverlayFrame {
    std::optional<QPointF> cursor;
    std::optional<QRectF> selection;
    QRectF badge;   // empty without a badge
    QRectF loupe;   // empty without a loupe
    QRectF readout; // empty without a readout
};

// The part of the overlay that differs between two frames: the selection's outline and brackets,
// the area whose dimming changes, the badges, loupes, readouts and crosshair lines of both.
QRegion changedRegion(const OverlayFrame &before, const OverlayFrame &after, const QSizeF &viewSize);

} // namespace lumisnap::overlay
