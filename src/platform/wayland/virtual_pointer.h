#pragma once

#include "core/error.h"
#include "platform/wayland/wheel_poster.h"

#include <QPoint>
#include <QRect>

#include <memory>

struct wl_display;
struct wl_registry;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace lumisnap {

// A pointer device of the program's own on a wlroots compositor (sway), through its virtual
// pointer protocol: the compositor takes what it posts as real input, wherever the pointer
// goes, native Wayland windows included. It speaks on a Wayland connection of its own, since the
// program's windows live on Xwayland.
class VirtualPointer {
public:
    // The compositor's virtual pointer on the display named by WAYLAND_DISPLAY; none where there is
    // no such display or the compositor does not offer the protocol.
    static std::unique_ptr<VirtualPointer> connect();
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    // Puts the pointer at `point` of `layout` (the bounding box of the screens, root coordinates
    // = the compositor's layout coordinates).
    Expected<void> moveTo(QPoint point, QRect layout);
    // Moves the pointer to `point`, then turns the wheel by `clicks` detents: positive ones scroll
    // the content down, as a wheel turned towards the user does.
    Expected<void> wheel(QPoint point, QRect layout, int clicks);

private:
    VirtualPointer() = default;
    Expected<void> postMotion(QPoint point, QRect layout);
    // Sends what was posted and waits until the compositor has taken it.
    Expected<void> flush();

    static void announce(void *data, wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version);
    static void withdraw(void *data, wl_registry *registry, uint32_t name);

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    zwlr_virtual_pointer_manager_v1 *m_manager = nullptr;
    zwlr_virtual_pointer_v1 *m_pointer = nullptr;
};

// The wheel on a wlroots compositor: one virtual pointer, connected the first time it is needed and
// kept for the program's lifetime (a pointer device that comes and goes with every scroll is
// announced anew to every client each time). The compositor asks no one: consent is there as soon
// as the protocol is, and never where the compositor lacks it.
std::unique_ptr<WheelPoster> makeVirtualPointerPoster();

} // namespace lumisnap
