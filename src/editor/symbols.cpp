#include "editor/symbols.h"

#include <QPainterPath>

#include <algorithm>
#include <functional>
#include <map>

namespace lumisnap {

namespace {

// Each symbol is drawn on a 16 x 16 grid with strokes of 1.5 units.
using Drawing = std::function<void(QPainter &, const QColor &)>;

QPen strokeOf(const QColor &colour, double width = 1.5)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void outline(QPainter &p, const QColor &c)
{
    p.setPen(strokeOf(c));
    p.setBrush(Qt::NoBrush);
}

void fill(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// Kept whole: a table, one short drawing per symbol.
const std::map<QString, Drawing> &drawings()
{
    static const std::map<QString, Drawing> table{
        {QStringLiteral("arrow.up.right"),
         [](QPainter &p, const QColor &c) {
             outline(p, c);
             p.drawLine(QPointF(3, 13), QPointF(12.5, 3.5));
             const QPointF head[] = {{5.5, 3.5}, {12.5, 3.5}, {12.5, 10.5}};
             p.drawPolyline(head, 3);
         }},
        {QStringLiteral("line.diagonal"),
         [](QPainter &p, const QColor &c) {
             outline(p, c);
             p.drawLine(QPointF(3, 13), QPointF(13, 3));
         }},
        {QStringLiteral("rectangle"),
         [](QPainter &p, const QColor &c) {
             outline(p, c);
             p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
         }},
        {QStringLiteral("circle"),
         [](QPainter &p, const QColor &c) {
             outline(p, c);
             p.drawEllipse(QRectF(2, 2, 12, 12));
         }},
        {QStringLiteral("highlighter"),
         [](QPainter &p, const QColor &c) {
             outline(p, c);
             // A marker held at an angle: body, collar and chisel tip.
             const QPointF body[] = {{6.2, 11.4}, {12.6, 2.6}, {15, 4.4}, {8.6, 13.2}};
             p.drawPolygon(body, 4);
             const QPointF tip[] = {{6.2, 11.4}, {4.6, 13.4}, {6.2, 14.6}, {8.6, 13.2}};
             p.drawPolyline(tip, 4);
             p.drawLine(QPointF(1, 15), QPointF(5, 15));
         }},
        {QStringLiteral("textformat"),
         [](QPainter &p, const QColor &c) {
             p.setPen(c);
             QFont font = p.font();
             font.setPixelSize(11);
             font.setWeight(QFont::DemiBold);
             p.setFont(font);
             p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("Aa"));
         }},
        {QStringLiteral("number.circle"),
         [](QPainter &p, const QColor &c) {
             outline(p, c);
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             p.setPen(strokeOf(c, 1.2));
             p.drawLine(QPointF(6.8, 4.8), QPointF(6, 11.2));
             p.drawLine(QPointF(10, 4.8), QPointF(9.2, 11.2));
             p.drawLine(QPointF(4.8, 6.8), QPointF(11.2, 6.8));
             p.drawLine(QPointF(4.6, 9.2), QPointF(11, 9.2));
         }},
        {QStringLiteral("checkerboard.rectangle"),
         [](QPainter &p, const QColor &c) {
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
         [](QPainter &p, const QColor &c) {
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
         [](QPainter &p, const QColor &c) {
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
         [](QPainter &p, const QColor &c) {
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
         [](QPainter &p, const QColor &c) {
             outline(p, c);
             const QPointF v[] = {{3.5, 6}, {8, 10.5}, {12.5, 6}};
             p.drawPolyline(v, 3);
         }},
    };
    return table;
}

} // namespace

bool drawSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &colour)
{
    const auto found = drawings().find(name);
    if (found == drawings().end())
        return false;
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 16, side / 16);
    found->second(painter, colour);
    painter.restore();
    return true;
}

} // namespace lumisnap
