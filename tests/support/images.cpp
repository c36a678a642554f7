#include "support/images.h"

namespace lumisnap::testing {

QImage solidImage(QSize pixels, QColor color, double ratio)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace lumisnap::testing
