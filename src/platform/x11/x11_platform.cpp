#include "platform/x11/x11_platform.h"

namespace lumisnap {

Expected<std::unique_ptr<Platform>> X11Platform::connect(const QByteArray &)
{
    return Error::system(QStringLiteral("X11 support is not built yet"));
}

} // namespace lumisnap
