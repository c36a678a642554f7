#include "selection/window_list.h"

#include "core/screen_space.h"
#include <QCoreApplication>

namespace lumisnap {

QString unnamedWindowOwner()
{
    return QCoreApplication::translate("lumisnap::WindowList", "Window");
}

QList<WindowDisplaySpace> loadDisplaySpaces(const Platform &platform)
{
    QList<WindowDisplaySpace> spaces;
    for (const ScreenInfo &screen : platform.screens()) {
        if (screen.displayNumber)
            spaces.append({screen.rootGeometry, screen.frame});
    }
    return spaces;
}

QRectF toGlobalBounds(const QRect &rootBounds, const QList<WindowDisplaySpace> &spaces)
{
    const QPointF centre = QRectF(rootBounds).center();
    const WindowDisplaySpace *through = nullptr;
    for (const WindowDisplaySpace &space : spaces) {
        if (frameContains(QRectF(space.rootGeometry), centre)) {
            through = &space;
            break;
        }
    }
    if (!through) {
        for (const WindowDisplaySpace &space : spaces) {
            if (space.rootGeometry.intersects(rootBounds)) {
                through = &space;
                break;
            }
        }
    }
    if (!through)
        return QRectF(rootBounds);
    ScreenInfo screen;
    screen.rootGeometry = through->rootGeometry;
    screen.frame = through->frame;
    return globalRectOnScreen(QRectF(rootBounds), screen);
}

QList<WindowInfo> loadSelectableWindows(const Platform &platform)
{
    const QList<PlatformWindow> listed = platform.windows();
    if (listed.isEmpty())
        return {};
    const qint32 ownPid = platform.processId();
    const QList<WindowDisplaySpace> spaces = loadDisplaySpaces(platform);

    QList<WindowInfo> windows;
    for (const PlatformWindow &window : listed) {
        // Docks, desktops, menus and the like live on other layers; minimised and unmapped
        // windows are not on screen.
        if (window.layer != 0 || !window.isOnScreen || window.ownerPid == ownPid)
            continue;
        const QRectF bounds = toGlobalBounds(window.bounds, spaces);
        if (!(bounds.width() > minimumSelectableWindowSide && bounds.height() > minimumSelectableWindowSide))
            continue;
        windows.append({window.number, window.ownerName.isEmpty() ? unnamedWindowOwner() : window.ownerName,
                        window.title, bounds});
    }
    return windows;
}

std::optional<WindowInfo> windowAt(const QList<WindowInfo> &windows, QPointF point)
{
    for (const WindowInfo &window : windows) {
        if (frameContains(window.globalBounds, point))
            return window;
    }
    return std::nullopt;
}

} // namespace lumisnap
