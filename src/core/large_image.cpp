#include "core/large_image.h"

#include <QColorSpace>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/mman.h>

namespace lumisnap {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

void releaseLargeImage(void *memory)
{
    std::free(memory);
}

} // namespace

QImage newLargeImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to 32 bits, like QImage's own.
    const std::size_t bytesPerLine = ((std::size_t(width) * depth + 31) / 32) * 4;
    const std::size_t bytes = bytesPerLine * std::size_t(height);
    if (bytes < 2 * kHugePage || bytesPerLine > std::size_t(std::numeric_limits<int>::max()))
        return QImage(width, height, format);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void *memory = std::aligned_alloc(kHugePage, rounded);
    if (!memory)
        return {};
    madvise(memory, rounded, MADV_HUGEPAGE); // only a hint; without huge pages nothing changes
    return QImage(static_cast<uchar *>(memory), width, height, qsizetype(bytesPerLine), format,
                  releaseLargeImage, memory);
}

QImage largeImageCopy(const QImage &image, QImage::Format format)
{
    if (image.isNull())
        return {};
    // Opaque 32-bit pixels are premultiplied pixels once their alpha byte is set, which spares
    // ordinary screen captures a separate conversion.
    const bool opaqueToPremultiplied =
        image.format() == QImage::Format_RGB32 && format == QImage::Format_ARGB32_Premultiplied;
    const QImage source =
        image.format() == format || opaqueToPremultiplied ? image : image.convertToFormat(format);
    QImage copy = newLargeImage(source.width(), source.height(), format);
    if (source.isNull() || copy.isNull())
        return {};
    const int w = source.width();
    const std::size_t rowBytes =
        std::min(std::size_t(source.bytesPerLine()), std::size_t(copy.bytesPerLine()));
    uchar *bits = copy.bits();
    for (int y = 0; y < source.height(); ++y) {
        uchar *dst = bits + y * copy.bytesPerLine();
        if (opaqueToPremultiplied) {
            const auto *from = reinterpret_cast<const quint32 *>(source.constScanLine(y));
            auto *to = reinterpret_cast<quint32 *>(dst);
            for (int x = 0; x < w; ++x)
                to[x] = from[x] | 0xff000000u;
        } else {
            std::memcpy(dst, source.constScanLine(y), rowBytes);
        }
    }
    copy.setDevicePixelRatio(image.devicePixelRatio());
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    copy.setColorSpace(source.colorSpace());
    return copy;
}

} // namespace lumisnap
