#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace lumisnap::testing {

// An image of `pixels` filled with `color`, at `ratio` device pixels per point.
QImage solidImage(QSize pixels, QColor color, double ratio = 1.0);

// An RGB32 image in which every pixel differs from its neighbours in each channel, so that a
// shifted, flipped or swizzled copy never equals it.
QImage patternImage(QSize size);

} // namespace lumisnap::testing
