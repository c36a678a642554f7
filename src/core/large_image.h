#pragma once

#include <QImage>

namespace lumisnap {

// A new image with uninitialised pixels. Frame-sized images get memory that the kernel may back
// with huge pages, which makes touching a fresh 5K frame several times cheaper. Null when the
// memory cannot be had.
QImage newLargeImage(int width, int height, QImage::Format format);

// An independent, writable copy of `image` in `format`, made in such memory; the copy keeps the
// source's devicePixelRatio. Null for a null image.
QImage largeImageCopy(const QImage &image, QImage::Format format);

} // namespace lumisnap
