#include "core/logging.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_platform.h"

#include <xcb/xtest.h>

#include <QCoreApplication>
#include <cstdlib>

namespace lumisnap {

using namespace x11;

bool X11Platform::preflightEventPostingAccess()
{
    return !m_connection->hasFailed() && m_connection->extensions().xtest;
}

bool X11Platform::requestEventPostingAccess(std::function<void()>)
{
    // Nothing to ask: the answer is known now.
    return preflightEventPostingAccess();
}

Expected<void> X11Platform::postWheelClicks(const QPoint &rootPoint, int clicks)
{
    if (m_connection->hasFailed())
        return m_connection->lostError();
    if (!m_connection->extensions().xtest)
        return Error::system(
            QCoreApplication::translate("lumisnap::X11Input", "The X server has no XTEST extension"));
    auto *c = m_connection->get();
    const xcb_window_t root = m_connection->root();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(rootPoint.x()),
                        int16_t(rootPoint.y()), 0);
    // Button 5 scrolls the content down (towards the end), button 4 up.
    const uint8_t button = clicks > 0 ? 5 : 4;
    qCDebug(logX11) << "XTest:" << std::abs(clicks) << "clicks of button" << int(button) << "at" << rootPoint;
    for (int i = 0; i < std::abs(clicks); ++i) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root, 0, 0, 0);
    }
    // A round trip makes sure the server has taken the events before we report success.
    const auto sync = reply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
    if (!sync || m_connection->hasFailed())
        return m_connection->lostError();
    return {};
}

void X11Platform::warpPointer(const QPoint &rootPoint)
{
    if (m_connection->hasFailed())
        return;
    auto *c = m_connection->get();
    xcb_warp_pointer(c, XCB_NONE, m_connection->root(), 0, 0, 0, 0, int16_t(rootPoint.x()),
                     int16_t(rootPoint.y()));
    xcb_flush(c);
}

} // namespace lumisnap
