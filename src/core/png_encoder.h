#pragma once

#include <QByteArray>
#include <QImage>

namespace lumisnap {

// The one PNG encoder of the program. Returns the whole file's bytes, or nothing for an image
// without pixels. Any PNG decoder reads back exactly the image's pixels (straight alpha, 8 bits
// per channel).
QByteArray encodePng(const QImage &image);

} // namespace lumisnap
