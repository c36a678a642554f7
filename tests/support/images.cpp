#include "support/images.h"

namespace lumisnap::testing {

QImage solidImage(QSize pixels, QColor color, double ratio)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage patternImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y) & 0xff, (y * 53 + x * 3) & 0xff, (x * 11 + y * 7 + 5) & 0xff));
    }
    return image;
}

} // namespace lumisnap::testing
