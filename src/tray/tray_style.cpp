#include "tray/tray_style.h"

#include <QBitmap>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>
#include <QWidget>

#include <array>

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

const char *themeName(TraySymbol symbol)
{
    switch (symbol) {
    case TraySymbol::xmark:
        return "window-close-symbolic";
    case TraySymbol::pencil:
        return "document-edit-symbolic";
    case TraySymbol::docOnDoc:
        return "edit-copy-symbolic";
    case TraySymbol::squareAndArrowDown:
        return "document-save-symbolic";
    case TraySymbol::pin:
        return "view-pin-symbolic";
    case TraySymbol::pauseFill:
        return "media-playback-pause-symbolic";
    case TraySymbol::exclamationmarkTriangle:
        return "dialog-warning-symbolic";
    case TraySymbol::checkmark:
        return "object-select-symbolic";
    case TraySymbol::clock:
        return "alarm-symbolic";
    }
    return "";
}

double strokeFactor(SymbolWeight weight)
{
    switch (weight) {
    case SymbolWeight::regular:
        return 0.085;
    case SymbolWeight::medium:
        return 0.095;
    case SymbolWeight::semibold:
        return 0.11;
    case SymbolWeight::bold:
        return 0.13;
    }
    return 0.1;
}

// The program's own drawing of a symbol in the unit square, as strokes and fills.
// Kept whole: one short case per symbol.
void drawOwnSymbol(QPainter &p, TraySymbol symbol, const QRectF &box, const QColor &color,
                   SymbolWeight weight)
{
    const double s = std::min(box.width(), box.height());
    const QPointF origin(box.center().x() - s / 2, box.center().y() - s / 2);
    auto at = [&](double x, double y) {
        return origin + QPointF(x * s, y * s);
    };
    QPen pen(color, std::max(1.0, s * strokeFactor(weight)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (symbol) {
    case TraySymbol::xmark:
        p.drawLine(at(0.18, 0.18), at(0.82, 0.82));
        p.drawLine(at(0.82, 0.18), at(0.18, 0.82));
        break;
    case TraySymbol::pencil: {
        QPainterPath body;
        body.moveTo(at(0.68, 0.12));
        body.lineTo(at(0.88, 0.32));
        body.lineTo(at(0.34, 0.86));
        body.lineTo(at(0.10, 0.90));
        body.lineTo(at(0.14, 0.66));
        body.closeSubpath();
        p.drawPath(body);
        p.drawLine(at(0.58, 0.22), at(0.78, 0.42));
        break;
    }
    case TraySymbol::docOnDoc: {
        const QRectF back(at(0.32, 0.08), QSizeF(0.52 * s, 0.62 * s));
        const QRectF front(at(0.14, 0.30), QSizeF(0.52 * s, 0.62 * s));
        QPainterPathStroker stroker(pen);
        QPainterPath backOutline;
        backOutline.addRoundedRect(back, 0.1 * s, 0.1 * s);
        QPainterPath frontArea;
        frontArea.addRoundedRect(front.adjusted(-pen.widthF(), -pen.widthF(), pen.widthF(), pen.widthF()),
                                 0.12 * s, 0.12 * s);
        p.fillPath(stroker.createStroke(backOutline).subtracted(frontArea), color);
        p.drawRoundedRect(front, 0.1 * s, 0.1 * s);
        break;
    }
    case TraySymbol::squareAndArrowDown: {
        QPainterPath tray;
        tray.moveTo(at(0.32, 0.40));
        tray.lineTo(at(0.16, 0.40));
        tray.lineTo(at(0.16, 0.92));
        tray.lineTo(at(0.84, 0.92));
        tray.lineTo(at(0.84, 0.40));
        tray.lineTo(at(0.68, 0.40));
        p.drawPath(tray);
        p.drawLine(at(0.5, 0.06), at(0.5, 0.64));
        QPainterPath head;
        head.moveTo(at(0.33, 0.48));
        head.lineTo(at(0.5, 0.65));
        head.lineTo(at(0.67, 0.48));
        p.drawPath(head);
        break;
    }
    case TraySymbol::pin: {
        QPainterPath body;
        body.moveTo(at(0.36, 0.10));
        body.lineTo(at(0.64, 0.10));
        body.moveTo(at(0.40, 0.10));
        body.lineTo(at(0.38, 0.44));
        body.lineTo(at(0.24, 0.60));
        body.lineTo(at(0.76, 0.60));
        body.lineTo(at(0.62, 0.44));
        body.lineTo(at(0.60, 0.10));
        p.drawPath(body);
        p.drawLine(at(0.5, 0.60), at(0.5, 0.92));
        break;
    }
    case TraySymbol::pauseFill:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(at(0.22, 0.14), QSizeF(0.20 * s, 0.72 * s)), 0.05 * s, 0.05 * s);
        p.drawRoundedRect(QRectF(at(0.58, 0.14), QSizeF(0.20 * s, 0.72 * s)), 0.05 * s, 0.05 * s);
        break;
    case TraySymbol::exclamationmarkTriangle: {
        QPainterPath triangle;
        triangle.moveTo(at(0.5, 0.08));
        triangle.lineTo(at(0.94, 0.88));
        triangle.lineTo(at(0.06, 0.88));
        triangle.closeSubpath();
        p.drawPath(triangle);
        p.drawLine(at(0.5, 0.36), at(0.5, 0.60));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(at(0.5, 0.74), pen.widthF() * 0.65, pen.widthF() * 0.65);
        break;
    }
    case TraySymbol::checkmark: {
        QPainterPath check;
        check.moveTo(at(0.14, 0.54));
        check.lineTo(at(0.40, 0.80));
        check.lineTo(at(0.88, 0.22));
        p.drawPath(check);
        break;
    }
    case TraySymbol::clock:
        p.drawEllipse(QRectF(at(0.08, 0.08), QSizeF(0.84 * s, 0.84 * s)));
        p.drawLine(at(0.5, 0.5), at(0.5, 0.24));
        p.drawLine(at(0.5, 0.5), at(0.68, 0.5));
        break;
    }
}

} // namespace

void drawSymbol(QPainter &painter, TraySymbol symbol, const QRectF &box, const QColor &color,
                SymbolWeight weight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QString name = QString::fromLatin1(themeName(symbol));
    if (QIcon::hasThemeIcon(name)) {
        // Symbolic icons are one colour: paint the shape, then the colour into it.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const int side = int(std::ceil(std::min(box.width(), box.height())));
        QPixmap pixmap = QIcon::fromTheme(name).pixmap(QSize(side, side), ratio);
        if (!pixmap.isNull()) {
            {
                QPainter tint(&pixmap);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(pixmap.rect(), color);
            }
            const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
            painter.drawPixmap(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size),
                               pixmap, QRectF(pixmap.rect()));
            painter.restore();
            return;
        }
    }
    drawOwnSymbol(painter, symbol, box, color, weight);
    painter.restore();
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
