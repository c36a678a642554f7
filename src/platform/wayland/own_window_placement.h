#pragma once

#include "platform/wayland/sway_ipc.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>

namespace lumisnap {

// Keeps the program's floating windows (the tray, pinned shots, the scrolling capture's panel and
// outline) where the program puts them on a compositor that ignores the places Xwayland windows
// ask for: sway centres a floating X11 window when it maps it and at every configure request.
// For a short while after each placement, the compositor's own list is watched and the window
// put back wherever it went; after that the window is the user's to drag.
class OwnWindowPlacement : public QObject {
public:
    explicit OwnWindowPlacement(CompositorWindows &compositor);

    // A null `rootFrame` stops keeping the window in place: the user drags it.
    void place(quint32 windowNumber, const QRect &rootFrame, bool titled);

private:
    struct Wanted {
        QRect rootFrame;
        bool titled = false;
        QDeadlineTimer until;
        QPointer<QWindow> window;
    };

    // Puts the window back in its place if the compositor shows it elsewhere; false once the
    // while is over.
    bool enforce(quint32 windowNumber, const Wanted &wanted);
    void enforceAll();
    void forget(quint32 windowNumber);

    CompositorWindows &m_compositor;
    QHash<quint32, Wanted> m_wanted;
    QTimer m_watch;
};

} // namespace lumisnap
