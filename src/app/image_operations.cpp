#include "app/image_operations.h"

#include "app/capture_error.h"
#include "app/large_image.h"
#include "app/png_encoder.h"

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
