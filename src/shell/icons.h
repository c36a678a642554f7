#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QString>

namespace lumisnap {

// The program's icons by our own names ("capture-area", "settings", ...): the desktop theme's
// icon where the theme has one, else our own drawing (data/icons) in the palette's text colour.
QIcon menuIcon(const QString &name, const QPalette &palette);

// Our own drawing of `name`, every opaque pixel in `color`, `size` device-independent pixels
// square at `devicePixelRatio`.
QPixmap tintedIcon(const QString &name, const QColor &color, int size, qreal devicePixelRatio);

// The application icon (data/icons/lumisnap.svg).
QIcon applicationIcon();

} // namespace lumisnap
