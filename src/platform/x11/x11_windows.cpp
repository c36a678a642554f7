#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_platform.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace lumisnap {

using namespace x11;

namespace {

using PropertyReply = Reply<xcb_get_property_reply_t>;

// The 32-bit values of a property (empty when it is missing or of another format).
std::vector<uint32_t> cardinals(const PropertyReply &property)
{
    if (!property || property->format != 32)
        return {};
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(property.get()));
    return {values, values + xcb_get_property_value_length(property.get()) / 4};
}

QByteArray bytes(const PropertyReply &property)
{
    if (!property || property->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(property.get())),
                      xcb_get_property_value_length(property.get()));
}

// Everything read about one window; all requests go out before the first answer is awaited.
struct WindowQuery {
    xcb_window_t window = XCB_NONE;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t frameExtents, pid, wmClass, netWmName, wmName, type, opacity, state;

    WindowQuery(xcb_connection_t *c, const Atoms &atoms, xcb_window_t root, xcb_window_t w) : window(w)
    {
        const auto property = [&](xcb_atom_t atom, xcb_atom_t type, uint32_t length) {
            return xcb_get_property(c, 0, w, atom, type, 0, length);
        };
        geometry = xcb_get_geometry(c, w);
        position = xcb_translate_coordinates(c, w, root, 0, 0);
        attributes = xcb_get_window_attributes(c, w);
        frameExtents = property(atoms.netFrameExtents, XCB_ATOM_CARDINAL, 4);
        pid = property(atoms.netWmPid, XCB_ATOM_CARDINAL, 1);
        wmClass = property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1024);
        netWmName = property(atoms.netWmName, atoms.utf8String, 4096);
        wmName = property(XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 4096);
        type = property(atoms.netWmWindowType, XCB_ATOM_ATOM, 64);
        opacity = property(atoms.netWmWindowOpacity, XCB_ATOM_CARDINAL, 1);
        state = property(atoms.netWmState, XCB_ATOM_ATOM, 64);
    }

    // The window, or nothing when it vanished in the meantime.
    std::optional<PlatformWindow> collect(xcb_connection_t *c, const Atoms &atoms) const
    {
        const auto geometryReply = reply(c, xcb_get_geometry_reply, geometry);
        const auto positionReply = reply(c, xcb_translate_coordinates_reply, position);
        const auto attributesReply = reply(c, xcb_get_window_attributes_reply, attributes);
        const auto property = [c](xcb_get_property_cookie_t cookie) {
            return reply(c, xcb_get_property_reply, cookie);
        };
        const auto extents = cardinals(property(frameExtents));
        const auto pids = cardinals(property(pid));
        const QByteArray classes = bytes(property(wmClass));
        const auto netName = property(netWmName);
        const auto plainName = property(wmName);
        const auto types = cardinals(property(type));
        const auto opacities = cardinals(property(opacity));
        const auto states = cardinals(property(state));
        if (!geometryReply || !positionReply || !attributesReply)
            return std::nullopt;

        PlatformWindow info;
        info.number = window;
        const int border = geometryReply->border_width;
        QRect bounds(positionReply->dst_x - border, positionReply->dst_y - border,
                     geometryReply->width + 2 * border, geometryReply->height + 2 * border);
        if (extents.size() == 4) // left, right, top, bottom
            bounds.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        info.bounds = bounds;
        info.ownerPid = pids.empty() ? 0 : qint32(pids.front());
        // WM_CLASS holds "instance\0class\0".
        const QList<QByteArray> classParts = classes.split('\0');
        info.ownerName = classParts.size() > 1 ? QString::fromLocal8Bit(classParts[1]) : QString();
        if (const QByteArray name = bytes(netName); !name.isEmpty())
            info.title = QString::fromUtf8(name);
        else if (plainName && plainName->type == atoms.utf8String)
            info.title = QString::fromUtf8(bytes(plainName));
        else
            info.title = QString::fromLatin1(bytes(plainName));
        const bool ordinary = types.empty() || types.front() == atoms.netWmWindowTypeNormal ||
                              types.front() == atoms.netWmWindowTypeDialog;
        info.layer = ordinary ? 0 : 1;
        info.alpha = opacities.empty() ? 1.0 : double(opacities.front()) / double(0xffffffffu);
        const bool hidden = std::find(states.begin(), states.end(), atoms.netWmStateHidden) != states.end();
        info.isOnScreen = attributesReply->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
        return info;
    }
};

} // namespace

QList<PlatformWindow> X11Platform::windows() const
{
    QList<PlatformWindow> result;
    if (m_connection->hasFailed())
        return result;
    m_connection->drainEvents();
    auto *c = m_connection->get();
    const xcb_window_t root = m_connection->root();
    const Atoms &atoms = m_connection->atoms();

    // Bottom to top: the window manager's stacking list, else the root's children.
    const auto stacking =
        reply(c, xcb_get_property_reply,
              xcb_get_property(c, 0, root, atoms.netClientListStacking, XCB_ATOM_WINDOW, 0, 65536));
    // A window manager that lists no clients still manages the desktop.
    const bool managed = stacking && stacking->type == XCB_ATOM_WINDOW && stacking->format == 32;
    std::vector<xcb_window_t> order;
    if (managed) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(stacking.get()));
        order.assign(ids, ids + stacking->value_len);
    } else if (const auto tree = reply(c, xcb_query_tree_reply, xcb_query_tree(c, root))) {
        const auto *ids = xcb_query_tree_children(tree.get());
        order.assign(ids, ids + xcb_query_tree_children_length(tree.get()));
    }

    std::vector<WindowQuery> queries;
    queries.reserve(order.size());
    for (std::size_t i = order.size(); i-- > 0;)
        queries.emplace_back(c, atoms, root, order[i]);
    for (const WindowQuery &query : queries) {
        auto info = query.collect(c, atoms);
        // Without a window manager only mapped top-level windows count.
        if (info && (managed || info->isOnScreen))
            result.append(*info);
    }
    return result;
}

qint32 X11Platform::processId() const
{
    return qint32(getpid());
}

bool X11Platform::activateWindow(quint32 windowNumber)
{
    if (m_connection->hasFailed())
        return false;
    m_connection->drainEvents();
    auto *c = m_connection->get();
    if (!reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, windowNumber)))
        return false;

    // Ask the window manager, as a pager would (source indication 2), and raise it ourselves
    // for desktops without one.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windowNumber;
    event.type = m_connection->atoms().netActiveWindow;
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, m_connection->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, windowNumber, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
    return !m_connection->hasFailed();
}

void X11Platform::setFloatingWindowState(quint32 windowNumber)
{
    if (m_connection->hasFailed())
        return;
    auto *c = m_connection->get();
    const Atoms &atoms = m_connection->atoms();
    const xcb_atom_t wanted[] = {atoms.netWmStateSkipTaskbar, atoms.netWmStateSkipPager,
                                 atoms.netWmStateSticky};

    // A window the window manager does not manage yet reads the property when it does; one it
    // manages is asked through the root window (action 1: add).
    const auto current = reply(c, xcb_get_property_reply,
                               xcb_get_property(c, 0, windowNumber, atoms.netWmState, XCB_ATOM_ATOM, 0, 64));
    std::vector<xcb_atom_t> states = cardinals(current);
    for (const xcb_atom_t atom : wanted) {
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber, atoms.netWmState, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    for (const auto &pair : {std::pair(wanted[0], wanted[1]), std::pair(wanted[2], xcb_atom_t(XCB_NONE))}) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = windowNumber;
        event.type = atoms.netWmState;
        event.data.data32[0] = 1;
        event.data.data32[1] = pair.first;
        event.data.data32[2] = pair.second;
        event.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, m_connection->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }
    // Window managers without the sticky state (openbox) put a window on every desktop through
    // its desktop number.
    constexpr uint32_t allDesktops = 0xffffffffu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber, atoms.netWmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    xcb_client_message_event_t desktop{};
    desktop.response_type = XCB_CLIENT_MESSAGE;
    desktop.format = 32;
    desktop.window = windowNumber;
    desktop.type = atoms.netWmDesktop;
    desktop.data.data32[0] = allDesktops;
    desktop.data.data32[1] = 1; // from an application
    xcb_send_event(c, 0, m_connection->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&desktop));
    // Handled before anything Qt sends next (it keeps the states it finds when it maps a window).
    reply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
}

} // namespace lumisnap
