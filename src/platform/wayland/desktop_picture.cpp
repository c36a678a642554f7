#include "platform/wayland/desktop_picture.h"

#include <QCoreApplication>
#include <cmath>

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

Expected<QImage> cutDesktopPicture(const QImage &picture, const QList<QRect> &screenRects,
                                   const QRect &rootRect)
{
    QRect bounds;
    for (const QRect &screen : screenRects)
        bounds = bounds.united(screen);
    if (picture.isNull() || bounds.isEmpty())
        return DesktopPictureError::layoutMismatch;
    const double sx = double(picture.width()) / bounds.width();
    const double sy = double(picture.height()) / bounds.height();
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
    const QRect cut = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(picture.rect());
    if (cut.isEmpty())
        return DesktopPictureError::layoutMismatch;
    // The whole picture is shared, not copied.
    QImage image = cut == picture.rect() ? picture : picture.copy(cut);
    // The grab's contract: opaque 32-bit pixels.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

} // namespace lumisnap
