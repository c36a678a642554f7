#pragma once

#include "selection/window_list.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace lumisnap {

// How the window selection looks, in points.
struct WindowHighlightStyle {
    // The whole screen is dimmed with black at this opacity.
    static constexpr double dimmingAlpha = 0.22;
    // The highlighted window is lightened with white at this opacity, over the dimming.
    static constexpr double fillAlpha = 0.12;
    // Its outline, in the accent colour: a rounded rectangle inset from the window's bounds.
    static constexpr double outlineInset = 1.5;
    static constexpr double outlineCornerRadius = 8;
    static constexpr double outlineWidth = 3;
    // The label: white semibold text on the accent colour at this opacity.
    static constexpr double labelFontSize = 12;
    static constexpr double labelCornerRadius = 6;
    static constexpr double labelAlpha = 0.92;
    // Distance of the label from the window's edges, and of the text from the label's edges.
    static constexpr double labelMargin = 8;
    static constexpr double labelHorizontalPadding = 10;
    static constexpr double labelVerticalPadding = 5;

    static QColor dimmingColor();
    static QColor fillColor();
    static QColor outlineColor();
    static QColor labelColor();
    static QColor labelTextColor();
    static QFont labelFont();
};

// Where the parts of a highlight go on the view of one screen (points, origin at the screen's
// top-left corner, y down). Nothing is clipped to the screen: a window on two screens is drawn in
// part on each.
struct WindowHighlightLayout {
    QRectF window;  // the window's bounds
    QRectF outline; // the rounded rectangle the outline strokes
    QRectF label;   // the label's rounded rectangle
    QRectF text;    // where the label's text is drawn

    friend bool operator==(const WindowHighlightLayout &, const WindowHighlightLayout &) = default;
};

// The label's text: the window's title, or its program's name when the title is empty.
QString windowLabelText(const WindowInfo &window);

// The highlight of a window with `globalBounds` on the screen whose frame is `screenFrame`, for a
// label text measuring `textSize`. The label sits labelMargin inside the window's top-left
// corner; on a window too short for that it keeps labelMargin above the bottom edge instead.
// Its text is as wide as the title, up to the window's width less the margins (a longer title is
// clipped there), and the label pads it by labelHorizontalPadding on either side.
WindowHighlightLayout layoutWindowHighlight(const QRectF &globalBounds, const QRectF &screenFrame,
                                            QSizeF textSize);

} // namespace lumisnap
