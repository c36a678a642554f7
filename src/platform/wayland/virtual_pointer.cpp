#include "platform/wayland/virtual_pointer.h"

#include "platform/wayland/pointer_device_poster.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <QCoreApplication>

#include <cstring>
#include <ctime>

namespace lumisnap {

namespace {

// wl_pointer's names for the vertical axis and the wheel.
constexpr uint32_t verticalScroll = 0;
constexpr uint32_t wheelSource = 0;
// The distance one detent scrolls, as libinput reports a wheel's click.
constexpr double detentDistance = 15.0;

uint32_t milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

Error connectionLost()
{
    return Error::system(QCoreApplication::translate(
        "lumisnap::VirtualPointer", "The connection to the compositor was lost while Lumisnap scrolled."));
}

Error offScreen()
{
    return Error::system(QCoreApplication::translate(
        "lumisnap::VirtualPointer", "Lumisnap cannot scroll there: the point is on no screen."));
}

} // namespace

std::unique_ptr<VirtualPointer> VirtualPointer::connect()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    std::unique_ptr<VirtualPointer> pointer(new VirtualPointer);
    pointer->m_display = wl_display_connect(nullptr);
    if (!pointer->m_display)
        return nullptr;
    static const wl_registry_listener listener{&VirtualPointer::announce, &VirtualPointer::withdraw};
    pointer->m_registry = wl_display_get_registry(pointer->m_display);
    wl_registry_add_listener(pointer->m_registry, &listener, pointer.get());
    if (wl_display_roundtrip(pointer->m_display) < 0 || !pointer->m_manager)
        return nullptr;
    // The compositor's default seat.
    pointer->m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer->m_manager, nullptr);
    if (!pointer->m_pointer || !pointer->flush())
        return nullptr;
    return pointer;
}

VirtualPointer::~VirtualPointer()
{
    if (m_pointer)
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    if (m_manager)
        zwlr_virtual_pointer_manager_v1_destroy(m_manager);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

void VirtualPointer::announce(void *data, wl_registry *registry, uint32_t name, const char *interface,
                              uint32_t version)
{
    auto *self = static_cast<VirtualPointer *>(data);
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !self->m_manager)
        self->m_manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(wl_registry_bind(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, std::min(version, 1u)));
}

void VirtualPointer::withdraw(void *, wl_registry *, uint32_t) {}

Expected<void> VirtualPointer::flush()
{
    if (wl_display_roundtrip(m_display) < 0)
        return connectionLost();
    return {};
}

Expected<void> VirtualPointer::postMotion(QPoint point, QRect layout)
{
    if (layout.isEmpty() || !layout.contains(point))
        return offScreen();
    // x / x_extent of the layout's box; the extent is the box's size, so a point is one pixel.
    zwlr_virtual_pointer_v1_motion_absolute(m_pointer, milliseconds(), uint32_t(point.x() - layout.x()),
                                            uint32_t(point.y() - layout.y()), uint32_t(layout.width()),
                                            uint32_t(layout.height()));
    zwlr_virtual_pointer_v1_frame(m_pointer);
    return {};
}

Expected<void> VirtualPointer::moveTo(QPoint point, QRect layout)
{
    if (Expected<void> moved = postMotion(point, layout); !moved)
        return moved;
    return flush();
}

Expected<void> VirtualPointer::wheel(QPoint point, QRect layout, int clicks)
{
    if (Expected<void> moved = postMotion(point, layout); !moved)
        return moved;
    if (clicks != 0) {
        const uint32_t time = milliseconds();
        zwlr_virtual_pointer_v1_axis_source(m_pointer, wheelSource);
        zwlr_virtual_pointer_v1_axis_discrete(m_pointer, time, verticalScroll,
                                              wl_fixed_from_double(detentDistance * clicks), clicks);
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }
    return flush();
}

} // namespace lumisnap

namespace lumisnap {

namespace {

class VirtualPointerPoster : public PointerDevicePoster<VirtualPointer> {
public:
    QString consentAdvice() const override
    {
        return QCoreApplication::translate(
            "lumisnap::VirtualPointer",
            "Auto-Scroll cannot scroll here: the compositor does not offer the virtual pointer "
            "(zwlr_virtual_pointer_manager_v1) through which Lumisnap turns the wheel. Turn off "
            "Auto-Scroll and scroll yourself: every new frame is captured as it comes.");
    }
};

} // namespace

std::unique_ptr<WheelPoster> makeVirtualPointerPoster()
{
    return std::make_unique<VirtualPointerPoster>();
}

} // namespace lumisnap
