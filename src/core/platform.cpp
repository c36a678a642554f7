#include "core/platform.h"
#include <QCoreApplication>

#include "core/capture_error.h"

namespace lumisnap {

QCoro::Task<Expected<DesktopPictures::PngOrPixels>> DesktopPictures::newPictureForPng(QRect rootRect)
{
    Expected<QImage> image = co_await cutFromNewPicture(rootRect);
    if (!image)
        co_return image.error();
    co_return PngOrPixels{{}, image->size(), std::move(*image)};
}

QCoro::Task<Expected<QImage>> DesktopPictures::pictureOfPickedWindow()
{
    co_return CaptureError::noWindowSelected;
}

ScreenAccessAdvice Platform::screenAccessAdvice() const
{
    // Any client of an X server may read the screen, except over an untrusted connection.
    return {
        QCoreApplication::translate("lumisnap::Platform", "Screen Recording access is required"),
        QCoreApplication::translate(
            "lumisnap::Platform",
            "The X server does not let Lumisnap read the screen. It refuses this to "
            "untrusted clients, such as programs started over \"ssh -X\". Connect with "
            "\"ssh -Y\" (trusted X11 forwarding) or start Lumisnap in the desktop session "
            "itself. No settings page changes this."),
        {},
    };
}

} // namespace lumisnap
