#include "capture/own_window_exclusion.h"

#include "core/cancellation.h"
#include "core/screen_space.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace lumisnap {

QRect OwnWindowExclusion::rootFrame(const QWindow &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return window.frameGeometry();
    return qtToRootRect(window.frameGeometry(), screen->geometry(), screen->devicePixelRatio());
}

bool OwnWindowExclusion::covers(const QWindow &window, const QRect &rootRect)
{
    if (!rootFrame(window).intersects(rootRect))
        return false;
    // A shaped window (an outline around a region) shows only its shape.
    const QRegion shape = window.mask();
    if (shape.isEmpty())
        return true;
    const QScreen *screen = window.screen();
    const QPoint origin = window.geometry().topLeft();
    return std::any_of(shape.begin(), shape.end(), [&](const QRect &part) {
        const QRect qtRect = part.translated(origin);
        const QRect root =
            screen ? qtToRootRect(qtRect, screen->geometry(), screen->devicePixelRatio()) : qtRect;
        return root.intersects(rootRect);
    });
}

OwnWindowExclusion::OwnWindowExclusion(const QRect &rootRect, const Platform &platform)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;

    std::vector<QWindow *> covering;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || (window->windowStates() & Qt::WindowMinimized))
            continue;
        if (covers(*window, rootRect))
            covering.push_back(window);
    }
    if (covering.empty())
        return;

    // Order back to front by the window manager's stacking; windows it does not list (override
    // redirect: menus, tooltips) sit above managed ones.
    const QList<PlatformWindow> stacking = platform.windows(); // front to back
    auto depth = [&stacking](const QWindow *window) {
        for (qsizetype i = 0; i < stacking.size(); ++i) {
            if (stacking.at(i).number == window->winId())
                return i;
        }
        return qsizetype(-1);
    };
    std::stable_sort(covering.begin(), covering.end(),
                     [&](const QWindow *a, const QWindow *b) { return depth(a) > depth(b); });

    m_focusWindow = QGuiApplication::focusWindow();
    for (QWindow *window : covering) {
        m_hidden.push_back({window, window->geometry()});
        if (depth(window) >= 0)
            m_hiddenManaged.append(quint32(window->winId()));
        window->setVisible(false);
    }
}

OwnWindowExclusion::~OwnWindowExclusion()
{
    for (const HiddenWindow &hidden : m_hidden) {
        if (!hidden.window)
            continue;
        // An explicit position is placed where it says rather than where the window manager
        // would put a new window.
        hidden.window->setGeometry(hidden.geometry);
        hidden.window->setVisible(true);
    }
    if (m_focusWindow && m_focusWindow->isVisible() && !m_hidden.empty())
        m_focusWindow->requestActivate();
}

QCoro::Task<Expected<QImage>> grabWhenSettled(Platform &platform, QRect rootRect,
                                              QList<quint32> managedWindows)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto withinDeadline = [&elapsed] {
        return elapsed.elapsed() < settleDeadline.count();
    };
    auto stillListed = [&] {
        const QList<PlatformWindow> listed = platform.windows();
        return std::any_of(listed.begin(), listed.end(),
                           [&](const PlatformWindow &w) { return managedWindows.contains(w.number); });
    };
    do {
        co_await sleepFor(settleInterval);
    } while (withinDeadline() && !managedWindows.isEmpty() && stillListed());

    Expected<QImage> previous = platform.grabRootRect(rootRect);
    while (previous && withinDeadline()) {
        co_await sleepFor(settleInterval);
        Expected<QImage> next = platform.grabRootRect(rootRect);
        if (!next || *next == *previous)
            co_return next;
        previous = std::move(next);
    }
    co_return previous;
}

} // namespace lumisnap
