#include "platform/wayland/desktop_picture.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include <zlib.h>

namespace lumisnap {

QString ErrorTraits<DesktopPictureError>::message(DesktopPictureError error)
{
    switch (error) {
    case DesktopPictureError::noService:
        return QCoreApplication::translate("lumisnap::DesktopPicture",
                                           "No screenshot service answers on this desktop.");
    case DesktopPictureError::timedOut:
        return QCoreApplication::translate("lumisnap::DesktopPicture",
                                           "The desktop's screenshot service did not answer in time.");
    case DesktopPictureError::refused:
        return QCoreApplication::translate("lumisnap::DesktopPicture",
                                           "The desktop refused to take the screenshot.");
    case DesktopPictureError::failed:
        return QCoreApplication::translate("lumisnap::DesktopPicture",
                                           "The desktop's screenshot service could not take the screenshot.");
    case DesktopPictureError::unreadable:
        return QCoreApplication::translate("lumisnap::DesktopPicture",
                                           "The screenshot the desktop took could not be read.");
    case DesktopPictureError::foreignFile:
        return QCoreApplication::translate(
            "lumisnap::DesktopPicture",
            "The desktop's screenshot service handed over a file that another user or an "
            "earlier screenshot left behind.");
    case DesktopPictureError::layoutMismatch:
        return QCoreApplication::translate(
            "lumisnap::DesktopPicture",
            "The desktop's screenshot does not match the screens; they may have changed.");
    }
    return {};
}

Expected<QRect> desktopPictureCut(QSize pictureSize, const QList<QRect> &screenRects, const QRect &rootRect)
{
    QRect bounds;
    for (const QRect &screen : screenRects)
        bounds = bounds.united(screen);
    if (pictureSize.isEmpty() || bounds.isEmpty())
        return DesktopPictureError::layoutMismatch;
    const double sx = double(pictureSize.width()) / bounds.width();
    const double sy = double(pictureSize.height()) / bounds.height();
    // Both sides are whole numbers of pixels, so their scales can differ by the rounding of one.
    const double tolerance = 1.0 / std::min(bounds.width(), bounds.height());
    if (std::abs(sx - sy) > std::max(sx, sy) * tolerance + 1e-9)
        return DesktopPictureError::layoutMismatch;
    const QRect local = rootRect.intersected(bounds).translated(-bounds.topLeft());
    if (local.isEmpty())
        return DesktopPictureError::layoutMismatch;
    const int left = int(std::lround(local.left() * sx));
    const int top = int(std::lround(local.top() * sy));
    const int right = int(std::lround((local.left() + local.width()) * sx));
    const int bottom = int(std::lround((local.top() + local.height()) * sy));
    const QRect cut =
        QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), pictureSize));
    if (cut.isEmpty())
        return DesktopPictureError::layoutMismatch;
    return cut;
}

Expected<QImage> cutDesktopPicture(const QImage &picture, const QList<QRect> &screenRects,
                                   const QRect &rootRect)
{
    if (picture.isNull())
        return DesktopPictureError::layoutMismatch;
    const Expected<QRect> cut = desktopPictureCut(picture.size(), screenRects, rootRect);
    if (!cut)
        return cut.error();
    // The whole picture is shared, not copied.
    QImage image = *cut == picture.rect() ? picture : picture.copy(*cut);
    // The grab's contract: opaque 32-bit pixels. A picture may have translucent pixels where the
    // desktop resampled a screen to a finer scale (at that screen's edges): they keep their
    // colour, as any opaque copy of the picture shows them.
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

std::optional<PassedOnPng> pngToPassOn(const QByteArray &file)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    constexpr qsizetype signatureSize = 8;
    if (file.size() < signatureSize || std::memcmp(file.constData(), signature, signatureSize) != 0)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(file.constData());
    PassedOnPng png;
    png.bytes.reserve(file.size());
    png.bytes.append(file.constData(), signatureSize);
    qsizetype at = signatureSize;
    bool header = false, pixels = false;
    while (at + 12 <= file.size()) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        if (length > quint32(file.size() - at - 12))
            return std::nullopt;
        const char *type = file.constData() + at + 4;
        const qsizetype whole = 12 + qsizetype(length);
        // The checksum covers the type and the data.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), data + at + 4, uInt(length + 4));
        if (crc != qFromBigEndian<quint32>(data + at + 8 + length))
            return std::nullopt;
        const auto is = [type](const char *name) {
            return std::memcmp(type, name, 4) == 0;
        };
        if (!header) {
            // IHDR first: width, height, bit depth, colour type, compression, filter, interlace.
            if (!is("IHDR") || length != 13)
                return std::nullopt;
            const uchar *h = data + at + 8;
            const quint32 width = qFromBigEndian<quint32>(h), height = qFromBigEndian<quint32>(h + 4);
            if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15 || h[8] != 8 ||
                (h[9] != 2 && h[9] != 6) || h[10] != 0 || h[11] != 0 || h[12] != 0)
                return std::nullopt;
            png.size = QSize(int(width), int(height));
            header = true;
        }
        pixels = pixels || is("IDAT");
        if (!is("tEXt") && !is("zTXt") && !is("iTXt") && !is("tIME"))
            png.bytes.append(file.constData() + at, whole);
        at += whole;
        if (is("IEND"))
            return at == file.size() && pixels ? std::optional<PassedOnPng>(std::move(png)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace lumisnap
