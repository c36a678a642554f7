#include "core/image_operations.h"

#include "core/capture_error.h"
#include "core/large_image.h"
#include "core/png_encoder.h"

namespace lumisnap {

Expected<QImage> bitmapRepresentation(const QImage &image)
{
    // Frame-sized copies live in memory that is cheap to fill (see largeImageCopy).
    QImage copy = largeImageCopy(image, QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        return CaptureError::emptyCapture;
    return copy;
}

QSizeF pixelSize(const QImage &image)
{
    if (image.isNull())
        return {0, 0};
    return QSizeF(image.width(), image.height());
}

QSizeF pointSize(const QImage &image)
{
    return image.deviceIndependentSize();
}

Expected<QByteArray> pngData(const QImage &image)
{
    if (image.isNull())
        return CaptureError::emptyCapture;
    QByteArray bytes = encodePng(image);
    if (bytes.isEmpty())
        return CaptureError::emptyCapture;
    return bytes;
}

} // namespace lumisnap
