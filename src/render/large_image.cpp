#include "render/large_image.h"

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
    return QImage(static_cast<uchar *>(memory), width, height, qsizetype(bytesPerLine), format, releaseLargeImage,
                  memory);
}

QImage largeImageCopy(const QImage &image, QImage::Format format)
{
    if (image.isNull())
        return {};
    const QImage source = image.format() == format ? image : image.convertToFormat(format);
    QImage copy = newLargeImage(source.width(), source.height(), format);
    if (source.isNull() || copy.isNull())
        return {};
    const std::size_t rowBytes = std::min(std::size_t(source.bytesPerLine()), std::size_t(copy.bytesPerLine()));
    if (source.bytesPerLine() == copy.bytesPerLine()) {
        std::memcpy(copy.bits(), source.constBits(), std::size_t(source.sizeInBytes()));
    } else {
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(copy.scanLine(y), source.constScanLine(y), rowBytes);
    }
    copy.setDevicePixelRatio(image.devicePixelRatio());
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    copy.setColorSpace(source.colorSpace());
    return copy;
}

} // namespace lumisnap
