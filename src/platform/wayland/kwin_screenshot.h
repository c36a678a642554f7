#pragma once

#include "core/error.h"
#include "platform/wayland/wayland_platform.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QImage>
#include <QVariantMap>

#include <chrono>
#include <memory>

namespace lumisnap {

// KWin's own screenshot interface, org.kde.KWin.ScreenShot2. KWin serves it only to programs
// whose installed desktop entry lists it in X-KDE-DBUS-Restricted-Interfaces, with an Exec that
// names the program's executable; it shows no dialog.
class KWinScreenShot {
public:
    explicit KWinScreenShot(QDBusConnection bus);

    // Whether KWin offers the interface (it may still refuse this program).
    bool isAvailable(std::chrono::milliseconds timeout) const;

    // The whole workspace (every screen, at their native resolution) within `deadline`. A refusal
    // is DesktopPictureError::refused.
    QCoro::Task<Expected<QImage>> takeWorkspace(std::chrono::milliseconds deadline) const;

    // The picture that KWin describes in `layout` ("width", "height", "stride" and "format", a
    // QImage::Format) and wrote as `data`, as opaque 32-bit pixels.
    static Expected<QImage> imageFromRaw(const QVariantMap &layout, const QByteArray &data);

private:
    QDBusConnection m_bus;
};

// KWin's interface as a source of pictures of the whole desktop; where KWin refuses or fails,
// `fallback` (the portal) takes the picture.
std::unique_ptr<WholeDesktopSource> makeKWinSource(QDBusConnection bus,
                                                   std::unique_ptr<WholeDesktopSource> fallback);

} // namespace lumisnap
