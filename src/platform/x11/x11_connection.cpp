#include "platform/x11/x11_connection.h"

#include "core/logging.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xinerama.h>
#include <xcb/xtest.h>

#include <QCoreApplication>
#include <cstring>
#include <vector>

namespace lumisnap::x11 {

Expected<std::shared_ptr<X11Connection>> X11Connection::open(const QByteArray &displayName)
{
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty())
        return Error::system(QCoreApplication::translate("lumisnap::X11Connection",
                                                         "Cannot open display: DISPLAY is not set"));
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return Error::system(QCoreApplication::translate("lumisnap::X11Connection", "Cannot open display %1")
                                 .arg(QString::fromLocal8Bit(name)));
    }
    std::shared_ptr<X11Connection> result(
        new X11Connection(connection, screenNumber, QString::fromLocal8Bit(name)));
    if (!result->m_screen)
        return Error::system(
            QCoreApplication::translate("lumisnap::X11Connection", "Display %1 has no screen %2")
                .arg(result->m_displayName)
                .arg(screenNumber));
    result->queryExtensions();
    result->internAtoms();
    if (result->hasFailed())
        return result->lostError();
    return result;
}

X11Connection::X11Connection(xcb_connection_t *connection, int screenNumber, QString displayName)
    : m_connection(connection), m_screenNumber(screenNumber), m_displayName(std::move(displayName))
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber) {
            m_screen = it.data;
            break;
        }
    }
}

X11Connection::~X11Connection()
{
    xcb_disconnect(m_connection);
}

Error X11Connection::lostError() const
{
    return Error::system(
        QCoreApplication::translate("lumisnap::X11Connection", "The connection to display %1 was lost")
            .arg(m_displayName));
}

void X11Connection::drainEvents() const
{
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
    }
}

void X11Connection::queryExtensions()
{
    auto *c = m_connection;
    // Ask the server about every extension at once, then read the answers.
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    xcb_prefetch_extension_data(c, &xcb_test_id);
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_extension_data(c, &xcb_composite_id);
    xcb_prefetch_extension_data(c, &xcb_xinerama_id);
    const auto present = [c](xcb_extension_t *ext) {
        const auto *data = xcb_get_extension_data(c, ext);
        return data && data->present;
    };
    const bool shm = present(&xcb_shm_id);
    const bool randr = present(&xcb_randr_id);
    const bool composite = present(&xcb_composite_id);
    m_extensions.xtest = present(&xcb_test_id);
    m_extensions.xinerama = present(&xcb_xinerama_id);

    const auto shmCookie = shm ? xcb_shm_query_version(c) : xcb_shm_query_version_cookie_t{};
    const auto randrCookie = randr ? xcb_randr_query_version(c, 1, 5) : xcb_randr_query_version_cookie_t{};
    const auto compositeCookie =
        composite ? xcb_composite_query_version(c, 0, 4) : xcb_composite_query_version_cookie_t{};
    if (shm)
        m_extensions.shm = reply(c, xcb_shm_query_version_reply, shmCookie) != nullptr;
    if (randr) {
        const auto version = reply(c, xcb_randr_query_version_reply, randrCookie);
        m_extensions.randrMonitors =
            version &&
            (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5));
    }
    if (composite) {
        const auto version = reply(c, xcb_composite_query_version_reply, compositeCookie);
        m_extensions.composite = version && (version->major_version > 0 || version->minor_version >= 2);
    }
    qCDebug(logX11) << "extensions: MIT-SHM" << m_extensions.shm << "XTEST" << m_extensions.xtest
                    << "RandR 1.5" << m_extensions.randrMonitors << "Composite 0.2" << m_extensions.composite
                    << "Xinerama" << m_extensions.xinerama;
}

void X11Connection::internAtoms()
{
    const QByteArray cmSelection = "_NET_WM_CM_S" + QByteArray::number(m_screenNumber);
    struct Entry {
        const char *name;
        xcb_atom_t *atom;
    };
    const Entry entries[] = {
        {"_NET_CLIENT_LIST_STACKING", &m_atoms.netClientListStacking},
        {"_NET_FRAME_EXTENTS", &m_atoms.netFrameExtents},
        {"_NET_WM_PID", &m_atoms.netWmPid},
        {"_NET_WM_NAME", &m_atoms.netWmName},
        {"UTF8_STRING", &m_atoms.utf8String},
        {"_NET_WM_WINDOW_TYPE", &m_atoms.netWmWindowType},
        {"_NET_WM_WINDOW_TYPE_NORMAL", &m_atoms.netWmWindowTypeNormal},
        {"_NET_WM_WINDOW_TYPE_DIALOG", &m_atoms.netWmWindowTypeDialog},
        {"_NET_WM_WINDOW_OPACITY", &m_atoms.netWmWindowOpacity},
        {"_NET_WM_STATE", &m_atoms.netWmState},
        {"_NET_WM_STATE_HIDDEN", &m_atoms.netWmStateHidden},
        {"_NET_WM_STATE_SKIP_TASKBAR", &m_atoms.netWmStateSkipTaskbar},
        {"_NET_WM_STATE_SKIP_PAGER", &m_atoms.netWmStateSkipPager},
        {"_NET_WM_STATE_STICKY", &m_atoms.netWmStateSticky},
        {"_NET_WORKAREA", &m_atoms.netWorkarea},
        {"_NET_CURRENT_DESKTOP", &m_atoms.netCurrentDesktop},
        {"_NET_ACTIVE_WINDOW", &m_atoms.netActiveWindow},
        {cmSelection.constData(), &m_atoms.netWmCmS},
        {"_NET_WM_DESKTOP", &m_atoms.netWmDesktop},
        {"_NET_CLIENT_LIST", &m_atoms.netClientList},
        {"_NET_WM_STRUT", &m_atoms.netWmStrut},
        {"_NET_WM_STRUT_PARTIAL", &m_atoms.netWmStrutPartial},
        {"_NET_SUPPORTED", &m_atoms.netSupported},
        {"_NET_REQUEST_FRAME_EXTENTS", &m_atoms.netRequestFrameExtents},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR", &m_atoms.netWmWindowTypeToolbar},
        {"_NET_WM_WINDOW_TYPE_UTILITY", &m_atoms.netWmWindowTypeUtility},
        {"_MOTIF_WM_HINTS", &m_atoms.motifWmHints},
        {"_NET_SUPPORTING_WM_CHECK", &m_atoms.netSupportingWmCheck},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto &entry : entries)
        cookies.push_back(
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(entry.name)), entry.name));
    for (size_t i = 0; i < cookies.size(); ++i) {
        if (const auto answer = reply(m_connection, xcb_intern_atom_reply, cookies[i]))
            *entries[i].atom = answer->atom;
    }
}

Error xError(const char *request, const xcb_generic_error_t *error)
{
    if (!error)
        return Error::system(QCoreApplication::translate("lumisnap::X11Connection", "X request %1 failed")
                                 .arg(QLatin1String(request)));
    return Error::system(
        QCoreApplication::translate("lumisnap::X11Connection", "X request %1 failed with error %2")
            .arg(QLatin1String(request))
            .arg(error->error_code));
}

} // namespace lumisnap::x11
