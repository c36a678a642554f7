#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_platform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumisnap {

using namespace x11;

namespace {

// Waits until the server has handled every request sent so far, so that requests another
// connection (Qt's) sends afterwards see their effect.
void roundTrip(xcb_connection_t *c)
{
    reply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
}

// The window and the ancestors between it and the root: the window manager's frame, when it
// reparented the window, is the last of them. Compositing managers read a window's opacity from
// that frame.
std::vector<xcb_window_t> windowAndFrames(xcb_connection_t *c, xcb_window_t root, xcb_window_t window)
{
    std::vector<xcb_window_t> chain;
    xcb_window_t current = window;
    while (current != XCB_NONE && current != root && chain.size() < 8) {
        chain.push_back(current);
        const auto tree = reply(c, xcb_query_tree_reply, xcb_query_tree(c, current));
        if (!tree)
            break;
        current = tree->parent;
    }
    return chain;
}

} // namespace

void X11Platform::setWindowOpacity(quint32 windowNumber, double opacity)
{
    if (m_connection->hasFailed())
        return;
    m_connection->drainEvents();
    auto *c = m_connection->get();
    const xcb_atom_t property = m_connection->atoms().netWmWindowOpacity;
    const double clamped = std::clamp(opacity, 0.0, 1.0);
    const uint32_t value = uint32_t(std::llround(clamped * double(0xffffffffu)));
    for (xcb_window_t window : windowAndFrames(c, m_connection->root(), windowNumber)) {
        if (clamped >= 1.0)
            xcb_delete_property(c, window, property);
        else
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    roundTrip(c);
}

} // namespace lumisnap
