#include "shell/icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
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
        return tintedIcon(m_name, mode == QIcon::Disabled ? m_disabled : m_normal, qMin(size.width(), size.height()),
                          scale);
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

QIcon applicationIcon()
{
    return QIcon(ownIconPath(QStringLiteral("lumisnap")));
}

} // namespace lumisnap
