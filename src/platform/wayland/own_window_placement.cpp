#include "platform/wayland/own_window_placement.h"

#include "core/logging.h"

#include <QGuiApplication>

namespace lumisnap {

using namespace std::chrono_literals;

namespace {

// How long a placement is kept up against the compositor's own idea of the place: enough for the
// window to be mapped and for the configure requests that its toolkit sends meanwhile.
constexpr auto placementWhile = 1500ms;
// How often the compositor's list is looked at meanwhile. Qt tells of most moves at once, but not
// of every one: a window centred as it is mapped may still be where Qt asked for it, for Qt.
constexpr auto watchInterval = 50ms;

QWindow *windowNumbered(quint32 windowNumber)
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle() && quint32(window->winId()) == windowNumber)
            return window;
    }
    return nullptr;
}

} // namespace

OwnWindowPlacement::OwnWindowPlacement(CompositorWindows &compositor) : m_compositor(compositor)
{
    m_watch.setInterval(watchInterval);
    connect(&m_watch, &QTimer::timeout, this, &OwnWindowPlacement::enforceAll);
}

void OwnWindowPlacement::place(quint32 windowNumber, const QRect &rootFrame, bool titled)
{
    forget(windowNumber);
    if (rootFrame.isNull())
        return; // the user drags it
    Wanted &wanted = m_wanted[windowNumber];
    wanted.rootFrame = rootFrame;
    wanted.titled = titled;
    wanted.until = QDeadlineTimer(placementWhile);
    wanted.window = windowNumbered(windowNumber);
    if (wanted.window) {
        const auto recheck = [this, windowNumber] {
            const auto found = m_wanted.constFind(windowNumber);
            if (found != m_wanted.cend() && !enforce(windowNumber, *found))
                forget(windowNumber);
        };
        connect(wanted.window, &QWindow::xChanged, this, recheck);
        connect(wanted.window, &QWindow::yChanged, this, recheck);
        connect(wanted.window, &QObject::destroyed, this, [this, windowNumber] { forget(windowNumber); });
    }
    if (!enforce(windowNumber, wanted))
        forget(windowNumber);
    else if (!m_watch.isActive())
        m_watch.start();
}

bool OwnWindowPlacement::enforce(quint32 windowNumber, const Wanted &wanted)
{
    if (wanted.until.hasExpired())
        return false;
    const std::optional<QList<PlatformWindow>> listed = m_compositor.windows();
    if (!listed)
        return false; // the compositor does not answer: nothing to keep up
    const auto shown = std::find_if(listed->begin(), listed->end(), [&](const PlatformWindow &window) {
        return window.number == windowNumber;
    });
    // Not mapped yet: looked for again.
    if (shown == listed->end() || shown->bounds.topLeft() == wanted.rootFrame.topLeft())
        return true;
    const bool placed = m_compositor.place(windowNumber, wanted.rootFrame, wanted.titled);
    qCDebug(logX11) << "window" << windowNumber << "was at" << shown->bounds
                    << (placed ? "put at" : "could not be put at") << wanted.rootFrame;
    return true;
}

void OwnWindowPlacement::enforceAll()
{
    const QList<quint32> numbers = m_wanted.keys();
    for (const quint32 number : numbers) {
        const auto found = m_wanted.constFind(number);
        if (found != m_wanted.cend() && !enforce(number, *found))
            forget(number);
    }
    if (m_wanted.isEmpty())
        m_watch.stop();
}

void OwnWindowPlacement::forget(quint32 windowNumber)
{
    const auto found = m_wanted.find(windowNumber);
    if (found == m_wanted.end())
        return;
    if (found->window)
        disconnect(found->window, nullptr, this, nullptr);
    m_wanted.erase(found);
}

} // namespace lumisnap
