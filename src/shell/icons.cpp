#include "shell/icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lumisnap {

namespace {

QString ownIconPath(const QString &name)
{
    return QStringLiteral(":/lumisnap/icons/%1.svg").arg(name);
}

// Our names and the freedesktop theme names that show the same thing.
QString themeName(const QString &name)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("capture-area"), QStringLiteral("transform-crop")},
        {QStringLiteral("capture-window"), QStringLiteral("window")},
        {QStringLiteral("capture-full-screen"), QStringLiteral("view-fullscreen")},
        {QStringLiteral("capture-scrolling-area"), QStringLiteral("zoom-fit-height")},
        {QStringLiteral("recent-captures"), QStringLiteral("folder-pictures")},
        {QStringLiteral("settings"), QStringLiteral("preferences-system")},
        {QStringLiteral("quit"), QStringLiteral("application-exit")},
    };
    return names.value(name);
}

// Our drawing in the palette's text colour, drawn when first painted at a size (nothing is
// drawn for an icon that is never shown).
class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(QString name, QColor normal, QColor disabled)
        : m_name(std::move(name)), m_normal(std::move(normal)), m_disabled(std::move(disabled))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap drawn = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return tintedIcon(m_name, mode == QIcon::Disabled ? m_disabled : m_normal,
                          qMin(size.width(), size.height()), scale);
    }

    QIconEngine *clone() const override { return new TintedIconEngine(m_name, m_normal, m_disabled); }
    QString key() const override { return QStringLiteral("lumisnap-tinted"); }
    bool isNull() override { return false; }

private:
    QString m_name;
    QColor m_normal;
    QColor m_disabled;
};

} // namespace

QIcon menuIcon(const QString &name, const QPalette &palette)
{
    const QString themed = themeName(name);
    if (!themed.isEmpty() && QIcon::hasThemeIcon(themed))
        return QIcon::fromTheme(themed);
    return QIcon(new TintedIconEngine(name, palette.color(QPalette::Active, QPalette::Text),
                                      palette.color(QPalette::Disabled, QPalette::Text)));
}

QPixmap tintedIcon(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    QPixmap pixmap = QIcon(ownIconPath(name)).pixmap(QSize(size, size), devicePixelRatio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()), color);
    return pixmap;
}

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
