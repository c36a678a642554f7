#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_platform.h"

#include <QDeadlineTimer>

#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <poll.h>

namespace lumisnap {

using namespace x11;

namespace {

// Waits until the server has handled every request sent so far, so that requests another
// connection (Qt's) sends afterwards see their effect.
void roundTrip(xcb_connection_t *c)
{
    reply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
}

// The name that the window manager gives itself (_NET_WM_NAME of its _NET_SUPPORTING_WM_CHECK
// window); empty when it gives none.
QByteArray windowManagerName(xcb_connection_t *c, xcb_window_t root, const Atoms &atoms)
{
    const auto check = reply(c, xcb_get_property_reply,
                             xcb_get_property(c, 0, root, atoms.netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1));
    if (!check || xcb_get_property_value_length(check.get()) != 4)
        return {};
    const xcb_window_t wm = *static_cast<const xcb_window_t *>(xcb_get_property_value(check.get()));
    const auto name = reply(c, xcb_get_property_reply,
                            xcb_get_property(c, 0, wm, atoms.netWmName, atoms.utf8String, 0, 64));
    if (!name)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(name.get())),
                      xcb_get_property_value_length(name.get()));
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

void X11Platform::makeInputTransparent(quint32 windowNumber)
{
    if (m_connection->hasFailed())
        return;
    auto *c = m_connection->get();
    // XFixes answers a client only once it has said which version it speaks.
    if (!reply(c, xcb_xfixes_query_version_reply, xcb_xfixes_query_version(c, 2, 0)))
        return;
    const xcb_xfixes_region_t empty = xcb_generate_id(c);
    xcb_xfixes_create_region(c, empty, 0, nullptr);
    xcb_xfixes_set_window_shape_region(c, windowNumber, XCB_SHAPE_SK_INPUT, 0, 0, empty);
    xcb_xfixes_destroy_region(c, empty);
    roundTrip(c);
}

void X11Platform::setClosablePanelHints(quint32 windowNumber)
{
    if (m_connection->hasFailed())
        return;
    auto *c = m_connection->get();
    const Atoms &atoms = m_connection->atoms();
    // A toolbar torn off its program: window managers give it neither minimise nor maximise
    // (openbox decides by the type alone); those that do not know the type take a utility window.
    // KWin hides toolbars and utility windows while another program is active, which it is
    // whenever the user works in the window being captured: there the panel is a dialog, which
    // the Motif hints below keep to move and close.
    const xcb_atom_t toolTypes[] = {atoms.netWmWindowTypeToolbar, atoms.netWmWindowTypeUtility};
    const bool hidesToolWindows = windowManagerName(c, m_connection->root(), atoms) == "KWin";
    if (hidesToolWindows)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber, atoms.netWmWindowType, XCB_ATOM_ATOM, 32,
                            1, &atoms.netWmWindowTypeDialog);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber, atoms.netWmWindowType, XCB_ATOM_ATOM, 32,
                            2, toolTypes);
    // Motif hints for the others: functions move and close; decorations border and title.
    constexpr uint32_t functionsAndDecorations = 1 | 2;
    constexpr uint32_t move = 4, close = 32;
    constexpr uint32_t border = 2, title = 8;
    const uint32_t hints[] = {functionsAndDecorations, move | close, border | title, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber, atoms.motifWmHints, atoms.motifWmHints, 32, 5,
                        hints);
    roundTrip(c);
}

std::optional<QMargins> X11Platform::frameExtents(quint32 windowNumber)
{
    if (m_connection->hasFailed())
        return std::nullopt;
    auto *c = m_connection->get();
    const Atoms &atoms = m_connection->atoms();
    const auto read = [&]() -> std::optional<QMargins> {
        const auto property =
            reply(c, xcb_get_property_reply,
                  xcb_get_property(c, 0, windowNumber, atoms.netFrameExtents, XCB_ATOM_CARDINAL, 0, 4));
        if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 16)
            return std::nullopt;
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(property.get()));
        // The property lists left, right, top, bottom.
        return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    };
    if (const std::optional<QMargins> known = read())
        return known;

    // Ask the window manager, when it says it answers, and wait for its answer a moment.
    const auto supported =
        reply(c, xcb_get_property_reply,
              xcb_get_property(c, 0, m_connection->root(), atoms.netSupported, XCB_ATOM_ATOM, 0, 1024));
    if (!supported || supported->format != 32)
        return std::nullopt;
    const auto *list = static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    if (std::find(list, list + count, atoms.netRequestFrameExtents) == list + count)
        return std::nullopt;

    m_connection->drainEvents();
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, windowNumber, XCB_CW_EVENT_MASK, &propertyChanges);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = windowNumber;
    request.type = atoms.netRequestFrameExtents;
    xcb_send_event(c, 0, m_connection->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(c);

    constexpr std::chrono::milliseconds answerDeadline{500};
    const QDeadlineTimer deadline(answerDeadline);
    bool answered = false;
    while (!answered && !deadline.hasExpired() && !m_connection->hasFailed()) {
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        if (::poll(&descriptor, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            if (change->window == windowNumber && change->atom == atoms.netFrameExtents)
                answered = true;
        }
    }
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, windowNumber, XCB_CW_EVENT_MASK, &none);
    return read();
}

} // namespace lumisnap
