#pragma once

#include "app/error.h"
#include "app/platform.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <vector>

namespace lumisnap {

// Keeps the program's own windows out of a screen grab when the X server has no copy of what
// lies beneath them: every visible, non-minimised top-level window of this process whose frame
// meets the grabbed rectangle is hidden while the object lives, and shown again on destruction
// at its old geometry, in its old stacking order, with focus given back to the window that had
// it. Without a QGuiApplication there are no own windows and nothing is hidden.
class OwnWindowExclusion {
public:
    OwnWindowExclusion(const QRect &rootRect, const Platform &platform);
    ~OwnWindowExclusion();

    OwnWindowExclusion(const OwnWindowExclusion &) = delete;
    OwnWindowExclusion &operator=(const OwnWindowExclusion &) = delete;

    bool hidAnyWindow() const { return !m_hidden.empty(); }

    // The frame of `window` in root coordinates (pixels, origin top-left).
    static QRect rootFrame(const QWindow &window);

private:
    struct HiddenWindow {
        QPointer<QWindow> window;
        QRect geometry;
    };
    std::vector<HiddenWindow> m_hidden; // back to front
    QPointer<QWindow> m_focusWindow;
};

// Grabs `rootRect` once the screen has settled after own windows were hidden: the X server
// paints the uncovered background at once, but the window manager removes frames and the clients
// below repaint in their own time. Grabs are repeated every `settleInterval` until two in a row
// are identical, or until `settleDeadline` has passed, when the latest grab is returned. The
// event loop runs in between, so that Qt flushes the unmap requests and our own windows below
// can repaint.
QCoro::Task<Expected<QImage>> grabWhenSettled(Platform &platform, QRect rootRect);

inline constexpr std::chrono::milliseconds settleInterval{20};
inline constexpr std::chrono::milliseconds settleDeadline{400};

} // namespace lumisnap
