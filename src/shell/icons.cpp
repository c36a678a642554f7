#include "shell/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lumisnap {

namespace {

// data/icons/lumisnap.svg drawn with QPainter (on a 128 grid), so that the tray icon shown at
// start needs no SVG renderer loaded.
void paintApplicationIcon(QPainter &painter, const QRectF &target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / 128, target.height() / 128);
    QLinearGradient tile(0, 8, 0, 120);
    tile.setColorAt(0, QColor(0x4d, 0x8f, 0xff));
    tile.setColorAt(1, QColor(0x1f, 0x6c, 0xf0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);

    QPen stroke(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    QPainterPath corners;
    // Each corner: a side, a quarter circle of radius 8, the other side.
    corners.moveTo(30, 48);
    corners.lineTo(30, 38);
    corners.arcTo(QRectF(30, 30, 16, 16), 180, -90);
    corners.lineTo(48, 30);
    corners.moveTo(80, 30);
    corners.lineTo(90, 30);
    corners.arcTo(QRectF(82, 30, 16, 16), 90, -90);
    corners.lineTo(98, 48);
    corners.moveTo(98, 80);
    corners.lineTo(98, 90);
    corners.arcTo(QRectF(82, 82, 16, 16), 0, -90);
    corners.lineTo(80, 98);
    corners.moveTo(48, 98);
    corners.lineTo(38, 98);
    corners.arcTo(QRectF(30, 82, 16, 16), 270, -90);
    corners.lineTo(30, 80);
    painter.drawPath(corners);
    painter.drawEllipse(QPointF(64, 64), 14, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(64, 64), 5, 5);
    painter.restore();
}

class ApplicationIconEngine : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        paintApplicationIcon(*painter, rect);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        const int side = qMin(size.width(), size.height());
        QPixmap pixmap(QSize(side, side) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintApplicationIcon(painter, QRectF(0, 0, side, side));
        return pixmap;
    }

    QIconEngine *clone() const override { return new ApplicationIconEngine; }
    QString key() const override { return QStringLiteral("lumisnap-application"); }
    bool isNull() override { return false; }
};

} // namespace

QIcon applicationIcon()
{
    return QIcon(new ApplicationIconEngine);
}

} // namespace lumisnap
