#pragma once

#include "render/symbols.h"
#include "tray/tray_layout.h"

#include <QColor>
#include <QPalette>
#include <QRectF>

class QPainter;
class QWidget;

namespace lumisnap {

// The tray's colours for the light or dark palette in use.
struct TrayColors {
    bool dark = false;
    QColor controlBackground; // action bar, badge circles
    QColor primaryLabel;
    QColor secondaryLabel;
    QColor orange;
    QColor red;
    QColor green;
    // The panel's background: see-through where a compositing manager blends windows, the same
    // colour made opaque where none does.
    QColor material;
    QColor opaqueBackground;

    static TrayColors from(const QPalette &palette);
    QColor tint(BadgeTint tint) const;
};

// Outlines of panels and cards.
QColor hairlineColor();

// Draws `symbol` centred in `box` in `color`, as every symbol is drawn (render/symbols.h).
void drawSymbol(QPainter &painter, TraySymbol symbol, const QRectF &box, const QColor &color,
                SymbolWeight weight);

// Fills a rounded rectangle of the global space's "continuous" kind: a superellipse-like corner
// approximated with cubic curves that start earlier than a circular arc would.
QPainterPath continuousRoundedRect(const QRectF &rect, double radius);

// A window whose rounded corners are see-through with a compositing manager, and cut off by the
// window's shape without one. `compositing` picks the way; the mask follows the widget's size.
void shapeRoundedWindow(QWidget &window, double radius, bool compositing);

} // namespace lumisnap
