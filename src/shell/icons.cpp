#include "shell/icons.h"

#include <QHash>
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

} // namespace

QIcon menuIcon(const QString &name, const QPalette &palette)
{
    const QString themed = themeName(name);
    if (!themed.isEmpty() && QIcon::hasThemeIcon(themed))
        return QIcon::fromTheme(themed);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        for (const qreal ratio : {1.0, 2.0}) {
            icon.addPixmap(tintedIcon(name, palette.color(QPalette::Active, QPalette::Text), size, ratio),
                           QIcon::Normal);
            icon.addPixmap(tintedIcon(name, palette.color(QPalette::Disabled, QPalette::Text), size, ratio),
                           QIcon::Disabled);
        }
    }
    return icon;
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
