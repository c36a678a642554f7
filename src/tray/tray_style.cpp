#include "tray/tray_style.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace lumisnap {

TrayColors TrayColors::from(const QPalette &palette)
{
    TrayColors colors;
    const QColor window = palette.color(QPalette::Window);
    colors.dark = window.lightness() < 128;
    colors.controlBackground = palette.color(QPalette::Base);
    colors.primaryLabel = palette.color(QPalette::WindowText);
    colors.secondaryLabel = colors.primaryLabel;
    colors.secondaryLabel.setAlphaF(0.55f);
    colors.orange = colors.dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    colors.red = colors.dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    colors.green = colors.dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
    colors.opaqueBackground = window;
    colors.material = window;
    colors.material.setAlphaF(colors.dark ? 0.80f : 0.78f);
    return colors;
}

QColor TrayColors::tint(BadgeTint tint) const
{
    switch (tint) {
    case BadgeTint::orange:
        return orange;
    case BadgeTint::red:
        return red;
    case BadgeTint::green:
        return green;
    }
    return primaryLabel;
}

QColor hairlineColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.16f);
}

namespace {

const char *symbolName(TraySymbol symbol)
{
    switch (symbol) {
    case TraySymbol::xmark:
        return "xmark";
    case TraySymbol::pencil:
        return "pencil";
    case TraySymbol::docOnDoc:
        return "doc.on.doc";
    case TraySymbol::squareAndArrowDown:
        return "square.and.arrow.down";
    case TraySymbol::pin:
        return "pin";
    case TraySymbol::pauseFill:
        return "pause.fill";
    case TraySymbol::exclamationmarkTriangle:
        return "exclamationmark.triangle";
    case TraySymbol::checkmark:
        return "checkmark";
    case TraySymbol::clock:
        return "clock";
    }
    return "";
}

} // namespace

void drawSymbol(QPainter &painter, TraySymbol symbol, const QRectF &box, const QColor &color,
                SymbolWeight weight)
{
    drawSymbol(painter, QString::fromLatin1(symbolName(symbol)), box, color, weight);
}

QPainterPath continuousRoundedRect(const QRectF &rect, double radius)
{
    // Each corner starts 1.28 radii from it and bends with control points that keep the
    // curvature continuous where the straight edge ends.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    const double reach = std::min({r * 1.28, rect.width() / 2, rect.height() / 2});
    const double k = reach * 0.55;
    const double l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
    QPainterPath path;
    path.moveTo(l + reach, t);
    path.lineTo(rr - reach, t);
    path.cubicTo(rr - reach + k, t, rr, t + reach - k, rr, t + reach);
    path.lineTo(rr, b - reach);
    path.cubicTo(rr, b - reach + k, rr - reach + k, b, rr - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + reach - k, b, l, b - reach + k, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + reach - k, l + reach - k, t, l + reach, t);
    path.closeSubpath();
    return path;
}

void shapeRoundedWindow(QWidget &window, double radius, bool compositing)
{
    if (compositing) {
        window.clearMask();
        return;
    }
    // The shape is in whole pixels: a pixel belongs to the window when the rounded outline
    // covers at least half of it, so no dark fringe shows at the corners.
    const QSize size = window.size();
    QBitmap bitmap(size);
    bitmap.fill(Qt::color0);
    {
        QPainter painter(&bitmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawPath(continuousRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius));
    }
    window.setMask(bitmap);
}

} // namespace lumisnap
