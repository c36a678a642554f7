#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace lumisnap::testing {

// An image of `pixels` filled with `color`, at `ratio` device pixels per point.
QImage solidImage(QSize pixels, QColor color, double ratio = 1.0);

} // namespace lumisnap::testing
