// Waits until a tray host owns the system tray of the display's default screen, so that a
// program started afterwards docks its icon at once, as on a desktop whose panel runs first.
//   wait_for_tray [TIMEOUT_MS]   exit 0 once owned, 1 on timeout or without a display

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    const int timeoutMs = argc > 1 ? std::atoi(argv[1]) : 10000;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        std::fprintf(stderr, "wait_for_tray: cannot open the display\n");
        return 1;
    }
    xcb_connection_t *c = connection.get();
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr),
        &std::free);
    if (!atom)
        return 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
        if (owner && owner->owner != XCB_NONE)
            return 0;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "wait_for_tray: no tray host after %d ms\n", timeoutMs);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
