#pragma once

#include "app/platform.h"

#include <QByteArray>

#include <memory>

namespace lumisnap {

// The real desktop: X11 through xcb (shm, xtest, randr, composite, xfixes, xinerama) and Qt.
class X11Platform : public Platform {
public:
    // Opens a connection to `displayName` (DISPLAY when empty). Fails with a system error that
    // names the display when it cannot be reached.
    static Expected<std::unique_ptr<Platform>> connect(const QByteArray &displayName = {});
};

} // namespace lumisnap
