#include "render/symbols.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace lumisnap {

namespace {

// The desktop icon theme's names for our symbols, where a theme has them. Symbolic ones are drawn
// in the caller's colour; the others (the menus' icons) in their own.
QString themeName(const QString &name)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("pin"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("alarm-symbolic")},
        {QStringLiteral("capture-area"), QStringLiteral("transform-crop")},
        {QStringLiteral("capture-window"), QStringLiteral("window")},
        {QStringLiteral("capture-full-screen"), QStringLiteral("view-fullscreen")},
        {QStringLiteral("capture-scrolling-area"), QStringLiteral("zoom-fit-height")},
        {QStringLiteral("recent-captures"), QStringLiteral("folder-pictures")},
        {QStringLiteral("settings"), QStringLiteral("preferences-system")},
        {QStringLiteral("quit"), QStringLiteral("application-exit")},
    };
    const QString themed = names.value(name);
    return !themed.isEmpty() && QIcon::hasThemeIcon(themed) ? themed : QString();
}

bool isSymbolic(const QString &themeName)
{
    return themeName.endsWith(QLatin1String("-symbolic"));
}

// Our drawings in data/icons, for the symbols not drawn in code below.
QString ownIconPath(const QString &name)
{
    return QStringLiteral(":/lumisnap/icons/%1.svg").arg(name);
}

// The code drawings are on a 16 x 16 grid, their strokes as wide as the weight asks.
struct Ink {
    QColor colour;
    double width;
};
using Drawing = std::function<void(QPainter &, const Ink &)>;

double strokeWidth(SymbolWeight weight)
{
    switch (weight) {
    case SymbolWeight::regular:
        return 1.36;
    case SymbolWeight::medium:
        return 1.52;
    case SymbolWeight::semibold:
        return 1.76;
    case SymbolWeight::bold:
        return 2.08;
    }
    return 1.5;
}

QPen strokeOf(const QColor &colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void outline(QPainter &p, const Ink &ink)
{
    p.setPen(strokeOf(ink.colour, ink.width));
    p.setBrush(Qt::NoBrush);
}

void fill(QPainter &p, const Ink &ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink.colour);
}

// A point given in the unit square, on the grid.
QPointF at(double x, double y)
{
    return {x * 16, y * 16};
}

// Kept whole: a table, one short drawing per symbol.
const std::map<QString, Drawing> &drawings()
{
    static const std::map<QString, Drawing> table{
        {QStringLiteral("arrow.up.right"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             p.drawLine(QPointF(3, 13), QPointF(12.5, 3.5));
             const QPointF head[] = {{5.5, 3.5}, {12.5, 3.5}, {12.5, 10.5}};
             p.drawPolyline(head, 3);
         }},
        {QStringLiteral("line.diagonal"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             p.drawLine(QPointF(3, 13), QPointF(13, 3));
         }},
        {QStringLiteral("rectangle"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
         }},
        {QStringLiteral("circle"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             p.drawEllipse(QRectF(2, 2, 12, 12));
         }},
        {QStringLiteral("highlighter"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             // A marker held at an angle: body, collar and chisel tip.
             const QPointF body[] = {{6.2, 11.4}, {12.6, 2.6}, {15, 4.4}, {8.6, 13.2}};
             p.drawPolygon(body, 4);
             const QPointF tip[] = {{6.2, 11.4}, {4.6, 13.4}, {6.2, 14.6}, {8.6, 13.2}};
             p.drawPolyline(tip, 4);
             p.drawLine(QPointF(1, 15), QPointF(5, 15));
         }},
        {QStringLiteral("textformat"),
         [](QPainter &p, const Ink &c) {
             p.setPen(c.colour);
             QFont font = p.font();
             font.setPixelSize(11);
             font.setWeight(QFont::DemiBold);
             p.setFont(font);
             p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("Aa"));
         }},
        {QStringLiteral("number.circle"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             p.setPen(strokeOf(c.colour, c.width * 0.8));
             p.drawLine(QPointF(6.8, 4.8), QPointF(6, 11.2));
             p.drawLine(QPointF(10, 4.8), QPointF(9.2, 11.2));
             p.drawLine(QPointF(4.8, 6.8), QPointF(11.2, 6.8));
             p.drawLine(QPointF(4.6, 9.2), QPointF(11, 9.2));
         }},
        {QStringLiteral("checkerboard.rectangle"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             const QRectF frame(1.5, 2.5, 13, 11);
             p.drawRoundedRect(frame, 2, 2);
             fill(p, c);
             for (int row = 0; row < 3; ++row)
                 for (int col = 0; col < 4; ++col)
                     if ((row + col) % 2 == 0)
                         p.drawRect(QRectF(2.5 + col * 2.75, 3.5 + row * 3, 2.75, 3));
         }},
        {QStringLiteral("drop.fill"),
         [](QPainter &p, const Ink &c) {
             fill(p, c);
             QPainterPath drop;
             drop.moveTo(8, 1.5);
             drop.cubicTo(8, 1.5, 3, 7.5, 3, 10.2);
             drop.cubicTo(3, 13, 5.3, 15, 8, 15);
             drop.cubicTo(10.7, 15, 13, 13, 13, 10.2);
             drop.cubicTo(13, 7.5, 8, 1.5, 8, 1.5);
             p.drawPath(drop);
         }},
        {QStringLiteral("paintpalette"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             QPainterPath palette;
             palette.moveTo(8, 1.8);
             palette.cubicTo(3.8, 1.8, 1.5, 4.8, 1.5, 8);
             palette.cubicTo(1.5, 11.8, 4.4, 14.2, 7.6, 14.2);
             palette.cubicTo(9.2, 14.2, 9.4, 12.8, 8.8, 11.9);
             palette.cubicTo(8.1, 10.9, 8.8, 9.8, 10, 9.8);
             palette.lineTo(11.8, 9.8);
             palette.cubicTo(13.4, 9.8, 14.5, 8.8, 14.5, 7.2);
             palette.cubicTo(14.5, 4.2, 11.6, 1.8, 8, 1.8);
             p.drawPath(palette);
             fill(p, c);
             for (const QPointF &dot :
                  {QPointF(5, 6.5), QPointF(8, 4.6), QPointF(11.1, 6), QPointF(4.6, 9.9)})
                 p.drawEllipse(dot, 1.1, 1.1);
         }},
        {QStringLiteral("arrow.uturn.backward"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             QPainterPath turn;
             turn.moveTo(3, 6);
             turn.lineTo(10, 6);
             turn.cubicTo(12.5, 6, 14, 7.8, 14, 10);
             turn.cubicTo(14, 12.2, 12.5, 14, 10, 14);
             turn.lineTo(7, 14);
             p.drawPath(turn);
             const QPointF head[] = {{6, 2.8}, {2.8, 6}, {6, 9.2}};
             p.drawPolyline(head, 3);
         }},
        {QStringLiteral("chevron.down"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             const QPointF v[] = {{3.5, 6}, {8, 10.5}, {12.5, 6}};
             p.drawPolyline(v, 3);
         }},
        {QStringLiteral("xmark"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             p.drawLine(at(0.18, 0.18), at(0.82, 0.82));
             p.drawLine(at(0.82, 0.18), at(0.18, 0.82));
         }},
        {QStringLiteral("pencil"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             const QPointF body[] = {at(0.68, 0.12), at(0.88, 0.32), at(0.34, 0.86), at(0.10, 0.90),
                                     at(0.14, 0.66)};
             p.drawPolygon(body, 5);
             p.drawLine(at(0.58, 0.22), at(0.78, 0.42));
         }},
        {QStringLiteral("doc.on.doc"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             // The back page shows only where the front one does not cover it.
             const QRectF back(at(0.32, 0.08), QSizeF(8.32, 9.92));
             const QRectF front(at(0.14, 0.30), QSizeF(8.32, 9.92));
             QPainterPath backOutline;
             backOutline.addRoundedRect(back, 1.6, 1.6);
             QPainterPath frontArea;
             frontArea.addRoundedRect(front.adjusted(-c.width, -c.width, c.width, c.width), 1.92, 1.92);
             p.fillPath(QPainterPathStroker(p.pen()).createStroke(backOutline).subtracted(frontArea),
                        c.colour);
             p.drawRoundedRect(front, 1.6, 1.6);
         }},
        {QStringLiteral("square.and.arrow.down"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             const QPointF tray[] = {at(0.32, 0.40), at(0.16, 0.40), at(0.16, 0.92),
                                     at(0.84, 0.92), at(0.84, 0.40), at(0.68, 0.40)};
             p.drawPolyline(tray, 6);
             p.drawLine(at(0.5, 0.06), at(0.5, 0.64));
             const QPointF head[] = {at(0.33, 0.48), at(0.5, 0.65), at(0.67, 0.48)};
             p.drawPolyline(head, 3);
         }},
        {QStringLiteral("pin"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             p.drawLine(at(0.36, 0.10), at(0.64, 0.10));
             const QPointF body[] = {at(0.40, 0.10), at(0.38, 0.44), at(0.24, 0.60),
                                     at(0.76, 0.60), at(0.62, 0.44), at(0.60, 0.10)};
             p.drawPolyline(body, 6);
             p.drawLine(at(0.5, 0.60), at(0.5, 0.92));
         }},
        {QStringLiteral("pause.fill"),
         [](QPainter &p, const Ink &c) {
             fill(p, c);
             p.drawRoundedRect(QRectF(at(0.22, 0.14), QSizeF(3.2, 11.52)), 0.8, 0.8);
             p.drawRoundedRect(QRectF(at(0.58, 0.14), QSizeF(3.2, 11.52)), 0.8, 0.8);
         }},
        {QStringLiteral("exclamationmark.triangle"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             const QPointF triangle[] = {at(0.5, 0.08), at(0.94, 0.88), at(0.06, 0.88)};
             p.drawPolygon(triangle, 3);
             p.drawLine(at(0.5, 0.36), at(0.5, 0.60));
             fill(p, c);
             p.drawEllipse(at(0.5, 0.74), c.width * 0.65, c.width * 0.65);
         }},
        {QStringLiteral("checkmark"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             const QPointF check[] = {at(0.14, 0.54), at(0.40, 0.80), at(0.88, 0.22)};
             p.drawPolyline(check, 3);
         }},
        {QStringLiteral("clock"),
         [](QPainter &p, const Ink &c) {
             outline(p, c);
             p.drawEllipse(QRectF(at(0.08, 0.08), QSizeF(13.44, 13.44)));
             p.drawLine(at(0.5, 0.5), at(0.5, 0.24));
             p.drawLine(at(0.5, 0.5), at(0.68, 0.5));
         }},
    };
    return table;
}

// `icon` centred in `box`; with `tint`, its shape filled with `colour`.
bool drawIcon(QPainter &painter, const QIcon &icon, const QRectF &box, const QColor &colour, bool tint)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = int(std::ceil(std::min(box.width(), box.height())));
    QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
    if (pixmap.isNull())
        return false;
    if (tint) {
        QPainter tinting(&pixmap);
        tinting.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tinting.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), colour);
    }
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), pixmap,
                       QRectF(pixmap.rect()));
    return true;
}

// Draws the symbol through drawSymbol at whatever size the icon is shown.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, const QColor &normal, const QColor &disabled)
        : m_name(std::move(name)), m_normal(normal), m_disabled(disabled)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        drawSymbol(*painter, m_name, rect, mode == QIcon::Disabled ? m_disabled : m_normal);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return symbolPixmap(m_name, mode == QIcon::Disabled ? m_disabled : m_normal,
                            std::min(size.width(), size.height()), scale);
    }

    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_normal, m_disabled); }
    QString key() const override { return QStringLiteral("lumisnap-symbol"); }
    bool isNull() override { return false; }

private:
    QString m_name;
    QColor m_normal;
    QColor m_disabled;
};

} // namespace

bool drawSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &colour,
                SymbolWeight weight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool drawn = false;
    if (const QString themed = themeName(name); !themed.isEmpty())
        drawn = drawIcon(painter, QIcon::fromTheme(themed), box, colour, isSymbolic(themed));
    if (!drawn) {
        if (const auto found = drawings().find(name); found != drawings().end()) {
            const double side = std::min(box.width(), box.height());
            painter.translate(box.center() - QPointF(side / 2, side / 2));
            painter.scale(side / 16, side / 16);
            found->second(painter, Ink{colour, strokeWidth(weight)});
            drawn = true;
        } else if (QFile::exists(ownIconPath(name))) {
            drawn = drawIcon(painter, QIcon(ownIconPath(name)), box, colour, true);
        }
    }
    painter.restore();
    return drawn;
}

QIcon symbolIcon(const QString &name, const QPalette &palette)
{
    // A theme's own icon keeps the theme's look in every mode.
    if (const QString themed = themeName(name); !themed.isEmpty() && !isSymbolic(themed))
        return QIcon::fromTheme(themed);
    return QIcon(new SymbolIconEngine(name, palette.color(QPalette::Active, QPalette::Text),
                                      palette.color(QPalette::Disabled, QPalette::Text)));
}

QPixmap symbolPixmap(const QString &name, const QColor &colour, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSymbol(painter, name, QRectF(0, 0, size, size), colour);
    return pixmap;
}

} // namespace lumisnap
