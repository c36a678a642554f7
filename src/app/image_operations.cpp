#include "app/image_operations.h"

#include "app/capture_error.h"
#include "app/png_encoder.h"

namespace lumisnap {

Expected<QImage> bitmapRepresentation(const QImage &image)
{
    if (image.isNull())
        return CaptureError::emptyCapture;
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        return CaptureError::emptyCapture;
    // convertToFormat shares the data when the format already matches; detach so that edits on
    // the copy never reach the source.
    copy.detach();
    copy.setDevicePixelRatio(image.devicePixelRatio());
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
