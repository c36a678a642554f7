#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace lumisnap::x11 {

// xcb hands out replies and errors allocated with malloc; they are owned by these.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;
using ErrorReply = Reply<xcb_generic_error_t>;

// Waits for the reply to `cookie`. An X error, if any, lands in `error`.
template <typename T, typename Cookie>
Reply<T> reply(xcb_connection_t *c, T *(*fetch)(xcb_connection_t *, Cookie, xcb_generic_error_t **),
               Cookie cookie, ErrorReply *error = nullptr)
{
    xcb_generic_error_t *raw = nullptr;
    Reply<T> result(fetch(c, cookie, &raw));
    ErrorReply owned(raw);
    if (error)
        *error = std::move(owned);
    return result;
}

// The atoms the platform reads, interned once per connection.
struct Atoms {
    xcb_atom_t netClientListStacking = XCB_NONE;
    xcb_atom_t netFrameExtents = XCB_NONE;
    xcb_atom_t netWmPid = XCB_NONE;
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t netWmWindowType = XCB_NONE;
    xcb_atom_t netWmWindowTypeNormal = XCB_NONE;
    xcb_atom_t netWmWindowTypeDialog = XCB_NONE;
    xcb_atom_t netWmWindowOpacity = XCB_NONE;
    xcb_atom_t netWmState = XCB_NONE;
    xcb_atom_t netWmStateHidden = XCB_NONE;
    xcb_atom_t netWmStateSkipTaskbar = XCB_NONE;
    xcb_atom_t netWmStateSkipPager = XCB_NONE;
    xcb_atom_t netWmStateSticky = XCB_NONE;
    xcb_atom_t netWorkarea = XCB_NONE;
    xcb_atom_t netCurrentDesktop = XCB_NONE;
    xcb_atom_t netActiveWindow = XCB_NONE;
    xcb_atom_t netWmCmS = XCB_NONE; // _NET_WM_CM_S<screen>
    xcb_atom_t netWmDesktop = XCB_NONE;
    xcb_atom_t netClientList = XCB_NONE;
    xcb_atom_t netWmStrut = XCB_NONE;
    xcb_atom_t netWmStrutPartial = XCB_NONE;
    xcb_atom_t netSupported = XCB_NONE;
    xcb_atom_t netRequestFrameExtents = XCB_NONE;
    xcb_atom_t netWmWindowTypeToolbar = XCB_NONE;
    xcb_atom_t netWmWindowTypeUtility = XCB_NONE;
    xcb_atom_t motifWmHints = XCB_NONE;
    xcb_atom_t netSupportingWmCheck = XCB_NONE;
};

// Which extensions the server offers (and this connection may use).
struct Extensions {
    bool shm = false;
    bool xtest = false;
    bool randrMonitors = false; // RandR 1.5
    bool composite = false;     // 0.2 or later (NameWindowPixmap)
    bool xinerama = false;
};

// One connection of our own to the X server, with the default screen, its atoms and its
// extensions. Independent of any connection Qt may hold.
class X11Connection {
public:
    // Fails with a system error naming the display when it cannot be reached.
    static Expected<std::shared_ptr<X11Connection>> open(const QByteArray &displayName);

    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;
    ~X11Connection();

    xcb_connection_t *get() const { return m_connection; }
    xcb_screen_t *screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    int screenNumber() const { return m_screenNumber; }
    const Atoms &atoms() const { return m_atoms; }
    const Extensions &extensions() const { return m_extensions; }
    const QString &displayName() const { return m_displayName; }

    // Whether the connection has failed (lost server, protocol error); every operation checks
    // this first and fails cleanly instead of talking to a dead socket.
    bool hasFailed() const { return xcb_connection_has_error(m_connection) != 0; }
    Error lostError() const;

    // Drops queued events and errors of unchecked requests that nobody waits for.
    void drainEvents() const;

    // Stops using MIT-SHM (after a failed attach, or to exercise the plain path).
    void disableShm() { m_extensions.shm = false; }

private:
    X11Connection(xcb_connection_t *connection, int screenNumber, QString displayName);
    void queryExtensions();
    void internAtoms();

    xcb_connection_t *m_connection;
    xcb_screen_t *m_screen = nullptr;
    int m_screenNumber = 0;
    QString m_displayName;
    Atoms m_atoms;
    Extensions m_extensions;
};

// A system error describing an X error of `request`.
Error xError(const char *request, const xcb_generic_error_t *error);

} // namespace lumisnap::x11
