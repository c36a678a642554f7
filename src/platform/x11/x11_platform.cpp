#include "platform/x11/x11_platform.h"

#include "platform/x11/shm_segment.h"
#include "platform/x11/x11_connection.h"

namespace lumisnap {

Expected<std::unique_ptr<Platform>> X11Platform::connect(const QByteArray &displayName)
{
    auto connection = x11::X11Connection::open(displayName);
    if (!connection)
        return connection.error();
    return std::unique_ptr<Platform>(std::make_unique<X11Platform>(std::move(*connection)));
}

X11Platform::X11Platform(std::shared_ptr<x11::X11Connection> connection) : m_connection(std::move(connection))
{
}

X11Platform::~X11Platform() = default;

} // namespace lumisnap
