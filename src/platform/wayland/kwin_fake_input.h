#pragma once

#include "core/error.h"
#include "platform/wayland/wheel_poster.h"

#include <QPoint>
#include <QRect>

#include <memory>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

namespace lumisnap {

// KWin's fake input interface (org_kde_kwin_fake_input): KWin takes what the program posts there
// as input from a device of its own, native Wayland windows included, and asks no one. KWin offers
// the interface only to programs whose installed desktop entry lists it in
// X-KDE-Wayland-Interfaces, with an Exec that names the program's executable. It speaks on a
// Wayland connection of its own, since the program's windows live on Xwayland.
class KWinFakeInput {
public:
    // The interface on the display named by WAYLAND_DISPLAY; none where there is no such display
    // or KWin does not offer it to this program.
    static std::unique_ptr<KWinFakeInput> connect();
    ~KWinFakeInput();
    KWinFakeInput(const KWinFakeInput &) = delete;
    KWinFakeInput &operator=(const KWinFakeInput &) = delete;

    // Puts the pointer at `point` of `layout` (the bounding box of the screens, root coordinates =
    // the compositor's layout coordinates).
    Expected<void> moveTo(QPoint point, QRect layout);
    // Moves the pointer to `point`, then turns the wheel by `clicks` detents: positive ones scroll
    // the content down, as a wheel turned towards the user does.
    Expected<void> wheel(QPoint point, QRect layout, int clicks);

private:
    KWinFakeInput() = default;
    Expected<void> postMotion(QPoint point, QRect layout);
    Expected<void> flush();
    static void announce(void *data, wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version);
    static void withdraw(void *data, wl_registry *registry, uint32_t name);

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    org_kde_kwin_fake_input *m_input = nullptr;
    uint32_t m_version = 0;
};

// Auto-Scroll's wheel on KWin through its fake input interface; it asks no one, so consent is
// there from the start wherever KWin offers the interface.
std::unique_ptr<WheelPoster> makeKWinFakeInputPoster();

} // namespace lumisnap
