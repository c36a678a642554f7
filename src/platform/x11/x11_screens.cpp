#include "core/screen_space.h"
#include "platform/x11/work_area.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_platform.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <vector>

namespace lumisnap {

using namespace x11;

struct X11Platform::Layout {
    QList<ScreenInfo> screens; // primary first
    GlobalSpace space;
};

namespace {

struct RawScreen {
    QString name;
    QRect rootGeometry;
    std::optional<quint32> number;
    bool primary = false;
};

// The device pixel ratio Qt uses for the screen called `name`, when this process runs a GUI.
double qtScale(const QString &name)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 1.0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen->devicePixelRatio();
    }
    return 1.0;
}

std::vector<RawScreen> readMonitors(xcb_connection_t *c, const xcb_randr_get_monitors_reply_t *answer)
{
    std::vector<RawScreen> result;
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(answer); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const auto *info = it.data;
        RawScreen screen;
        screen.rootGeometry = QRect(info->x, info->y, info->width, info->height);
        screen.primary = info->primary;
        if (xcb_randr_monitor_info_outputs_length(info) > 0)
            screen.number = xcb_randr_monitor_info_outputs(info)[0];
        else
            screen.number = info->name;
        result.push_back(screen);
        names.push_back(xcb_get_atom_name(c, info->name));
    }
    for (size_t i = 0; i < result.size(); ++i) {
        if (const auto name = reply(c, xcb_get_atom_name_reply, names[i]))
            result[i].name = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                               xcb_get_atom_name_name_length(name.get()));
    }
    return result;
}

std::vector<RawScreen> readXinerama(const xcb_xinerama_query_screens_reply_t *answer)
{
    std::vector<RawScreen> result;
    const auto *info = xcb_xinerama_query_screens_screen_info(answer);
    const int count = xcb_xinerama_query_screens_screen_info_length(answer);
    for (int i = 0; i < count; ++i) {
        RawScreen screen;
        screen.name = QStringLiteral("XINERAMA-%1").arg(i);
        screen.rootGeometry = QRect(info[i].x_org, info[i].y_org, info[i].width, info[i].height);
        screen.number = quint32(i + 1);
        screen.primary = i == 0;
        result.push_back(screen);
    }
    return result;
}

// The struts of the window manager's clients; none when it lists no clients.
std::optional<QList<Strut>> readStruts(xcb_connection_t *c, const Atoms &atoms,
                                       const xcb_get_property_reply_t *clients, QSize rootSize)
{
    if (!clients || clients->type != XCB_ATOM_WINDOW || clients->format != 32)
        return std::nullopt;
    const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(clients));
    const std::vector<xcb_window_t> windows(ids, ids + clients->value_len);
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows)
        cookies.emplace_back(
            xcb_get_property(c, 0, window, atoms.netWmStrutPartial, XCB_ATOM_CARDINAL, 0, 12),
            xcb_get_property(c, 0, window, atoms.netWmStrut, XCB_ATOM_CARDINAL, 0, 4));
    auto values = [](const Reply<xcb_get_property_reply_t> &property) {
        std::vector<uint32_t> result;
        if (property && property->format == 32) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(property.get()));
            result.assign(v, v + property->value_len);
        }
        return result;
    };
    QList<Strut> struts;
    for (const auto &[partialCookie, plainCookie] : cookies) {
        // The partial strut wins where a client sets both.
        const auto partial = values(reply(c, xcb_get_property_reply, partialCookie));
        const auto plain = values(reply(c, xcb_get_property_reply, plainCookie));
        if (auto strut = Strut::fromValues(partial.size() >= 12 ? partial : plain, rootSize))
            struts.append(*strut);
    }
    return struts;
}

} // namespace

// Kept whole: sends every request before awaiting any answer, then builds the screens from the
// answers; the requests and their replies belong side by side.
X11Platform::Layout X11Platform::layout() const
{
    Layout result;
    if (m_connection->hasFailed())
        return result;
    m_connection->drainEvents();
    auto *c = m_connection->get();
    const xcb_window_t root = m_connection->root();
    const auto &ext = m_connection->extensions();
    const auto &atoms = m_connection->atoms();

    // All requests first, then the answers.
    const auto geometryCookie = xcb_get_geometry(c, root);
    const auto monitorsCookie =
        ext.randrMonitors ? xcb_randr_get_monitors(c, root, 1) : xcb_randr_get_monitors_cookie_t{};
    const auto activeCookie = ext.xinerama ? xcb_xinerama_is_active(c) : xcb_xinerama_is_active_cookie_t{};
    const auto xineramaCookie =
        ext.xinerama ? xcb_xinerama_query_screens(c) : xcb_xinerama_query_screens_cookie_t{};
    const auto workareaCookie = xcb_get_property(c, 0, root, atoms.netWorkarea, XCB_ATOM_CARDINAL, 0, 4096);
    const auto desktopCookie = xcb_get_property(c, 0, root, atoms.netCurrentDesktop, XCB_ATOM_CARDINAL, 0, 1);
    const auto clientsCookie = xcb_get_property(c, 0, root, atoms.netClientList, XCB_ATOM_WINDOW, 0, 65536);

    const auto rootGeometry = reply(c, xcb_get_geometry_reply, geometryCookie);
    const auto monitors =
        ext.randrMonitors ? reply(c, xcb_randr_get_monitors_reply, monitorsCookie) : nullptr;
    const auto active = ext.xinerama ? reply(c, xcb_xinerama_is_active_reply, activeCookie) : nullptr;
    const auto xinerama = ext.xinerama ? reply(c, xcb_xinerama_query_screens_reply, xineramaCookie) : nullptr;
    const auto workarea = reply(c, xcb_get_property_reply, workareaCookie);
    const auto desktop = reply(c, xcb_get_property_reply, desktopCookie);
    const auto clients = reply(c, xcb_get_property_reply, clientsCookie);
    if (!rootGeometry)
        return result;
    const QSize rootSize(rootGeometry->width, rootGeometry->height);
    const std::optional<QList<Strut>> struts = readStruts(c, atoms, clients.get(), rootSize);

    const int monitorCount = monitors ? xcb_randr_get_monitors_monitors_length(monitors.get()) : 0;
    const int xineramaCount = active && active->state && xinerama
                                  ? xcb_xinerama_query_screens_screen_info_length(xinerama.get())
                                  : 0;
    std::vector<RawScreen> raw;
    if (monitorCount > 0 && xineramaCount <= monitorCount)
        raw = readMonitors(c, monitors.get());
    else if (xineramaCount > 0)
        raw = readXinerama(xinerama.get());
    else
        raw.push_back(
            {QStringLiteral("screen"), QRect(0, 0, rootGeometry->width, rootGeometry->height), 1u, true});

    // The primary screen first, the others in the server's order.
    auto primary = std::find_if(raw.begin(), raw.end(), [](const RawScreen &s) { return s.primary; });
    if (primary == raw.end())
        primary = raw.begin();
    std::rotate(raw.begin(), primary, primary + 1);

    result.space = GlobalSpace(raw.front().rootGeometry, qtScale(raw.front().name));

    std::optional<QRectF> workareaGlobal;
    if (workarea && workarea->format == 32) {
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(workarea.get()));
        const int count = xcb_get_property_value_length(workarea.get()) / 4;
        uint32_t index = 0;
        if (desktop && desktop->format == 32 && xcb_get_property_value_length(desktop.get()) >= 4)
            index = *static_cast<const uint32_t *>(xcb_get_property_value(desktop.get()));
        if (int(index) * 4 + 4 > count)
            index = 0;
        if (count >= 4) {
            const uint32_t *area = values + std::size_t(index) * 4;
            workareaGlobal = result.space.toGlobal(QRectF(area[0], area[1], area[2], area[3]));
        }
    }

    for (const RawScreen &s : raw) {
        ScreenInfo info;
        info.name = s.name;
        info.rootGeometry = s.rootGeometry;
        info.frame = result.space.toGlobal(QRectF(s.rootGeometry));
        // Panels and docks reserve their space per screen through their struts. _NET_WORKAREA is
        // one rectangle for all screens: exact for one screen (it also holds the window
        // manager's own margins), wrong for screens of different sizes.
        QRectF visible = info.frame;
        if (struts)
            visible = result.space.toGlobal(QRectF(workArea(s.rootGeometry, *struts, rootSize)));
        if (workareaGlobal && (!struts || raw.size() == 1))
            visible = visible.intersected(*workareaGlobal);
        info.visibleFrame = visible.isEmpty() ? info.frame : visible;
        info.backingScale = qtScale(s.name);
        info.displayNumber = s.number;
        result.screens.append(info);
    }
    return result;
}

QList<ScreenInfo> X11Platform::screens() const
{
    return layout().screens;
}

std::optional<ScreenInfo> X11Platform::mainScreen() const
{
    const auto list = screens();
    if (list.isEmpty())
        return std::nullopt;
    return list.front();
}

std::optional<QPoint> X11Platform::queryPointer() const
{
    if (m_connection->hasFailed())
        return std::nullopt;
    auto *c = m_connection->get();
    const auto answer = reply(c, xcb_query_pointer_reply, xcb_query_pointer(c, m_connection->root()));
    if (!answer)
        return std::nullopt;
    return QPoint(answer->root_x, answer->root_y);
}

QPointF X11Platform::pointerLocation() const
{
    const auto root = queryPointer();
    return root ? layout().space.toGlobal(QPointF(*root)) : QPointF();
}

QPoint X11Platform::pointerRootPosition() const
{
    return queryPointer().value_or(QPoint());
}

bool X11Platform::primaryButtonDown() const
{
    if (m_connection->hasFailed())
        return false;
    auto *c = m_connection->get();
    const auto answer = reply(c, xcb_query_pointer_reply, xcb_query_pointer(c, m_connection->root()));
    return answer && (answer->mask & XCB_KEY_BUT_MASK_BUTTON_1);
}

} // namespace lumisnap
