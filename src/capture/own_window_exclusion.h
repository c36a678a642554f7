#pragma once

#include "core/error.h"
#include "core/platform.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <functional>
#include <vector>

namespace lumisnap {

// Keeps the program's own windows out of a screen grab when the X server has no copy of what
// lies beneath them: every visible, non-minimised top-level window of this process whose frame
// meets the grabbed rectangle is hidden while the object lives, and shown again on destruction
// at its old geometry, in its old stacking order, with focus given back to the window that had
// it. Without a QGuiApplication there are no own windows and nothing is hidden.
class OwnWindowExclusion {
public:
    // `keep` (a window number) stays shown even when it meets the rectangle.
    OwnWindowExclusion(const QRect &rootRect, const Platform &platform, quint32 keep = 0);
    ~OwnWindowExclusion();

    OwnWindowExclusion(const OwnWindowExclusion &) = delete;
    OwnWindowExclusion &operator=(const OwnWindowExclusion &) = delete;

    bool hidAnyWindow() const { return !m_hidden.empty(); }
    // The hidden windows that the window manager had listed (it frames them).
    const QList<quint32> &hiddenManagedWindows() const { return m_hiddenManaged; }
    // Where the hidden windows were: their frames in root coordinates.
    const QList<QRect> &hiddenFrames() const { return m_hiddenFrames; }

    // The frame of `window` in root coordinates (pixels, origin top-left).
    static QRect rootFrame(const QWindow &window);
    // Whether `window` shows anything inside `rootRect`: its frame meets it, and so does its
    // shape when it has one.
    static bool covers(const QWindow &window, const QRect &rootRect);

private:
    struct HiddenWindow {
        QPointer<QWindow> window;
        QRect geometry;
    };
    std::vector<HiddenWindow> m_hidden; // back to front
    QList<quint32> m_hiddenManaged;
    QList<QRect> m_hiddenFrames;
    QPointer<QWindow> m_focusWindow;
};

// What the screen showed in a grabbed rectangle before own windows were hidden, and where in it
// (rectangles relative to the grab) those windows were.
struct UncoveredAreas {
    QImage before;
    QList<QRect> areas;
};

// Grabs `rootRect` once the screen has settled after own windows were hidden. The window manager
// removes their frames in its own time, and the clients below repaint in theirs; until a client
// repaints, the server may leave the hidden window's pixels in place. So: first wait until the
// window manager no longer lists any of `managedWindows` (it removes its frame before it updates
// the list), then grab every `settleInterval` until each of `uncovered`'s areas shows something
// else than before and two grabs in a row are identical. The whole wait is bounded by
// `settleDeadline`, after which the latest grab is returned (an area whose content was the same
// under the window only costs that wait). The event loop runs in between, so that Qt flushes the
// unmap requests and our own windows below can repaint.
QCoro::Task<Expected<QImage>> grabWhenSettled(Platform &platform, QRect rootRect,
                                              QList<quint32> managedWindows, UncoveredAreas uncovered = {});

inline constexpr std::chrono::milliseconds settleInterval{20};
inline constexpr std::chrono::milliseconds settleDeadline{1000};

// The program's visible, non-minimised top-level windows whose frames meet `rootRect`, but for
// the window numbered `keep`.
std::vector<QWindow *> ownWindowsMeeting(const QRect &rootRect, quint32 keep = 0);

// Grabs `rootRect` without the program's own windows. Where a compositing manager runs, the
// windows that meet the rectangle stay mapped, in place, in the stacking order and focused as
// they were: they are drawn fully transparent (and stop repainting) until the compositing
// manager has redrawn the screen without them, for the grab alone. A compositing manager that
// does not honour window opacity shows no change within `transparencyDeadline`; then, as
// without one, the windows are hidden (OwnWindowExclusion) for the grab. With no own window in
// the way, the grab goes to `incoming` while it arrives (Platform::grabRootRectIncrementally).
// Where the desktop takes the pictures (Platform::desktopPictures), own windows in the way are
// hidden until the picture has been taken.
QCoro::Task<Expected<QImage>> grabWithoutOwnWindows(Platform &platform, QRect rootRect,
                                                    IncomingImage *incoming = nullptr);

inline constexpr std::chrono::milliseconds transparencyDeadline{500};

// Keeps what `window` shows from changing until the function it returns is called. The program's
// windows are widgets, whose painting only the widget layer can hold; the program installs that
// (setPaintingHold) where it shows windows, so that capturing needs no widgets. Without one,
// windows paint as they will while they are transparent for a grab.
using PaintingHold = std::function<std::function<void()>(QWindow &window)>;
void setPaintingHold(PaintingHold hold);

// Platform::grabWindow without the program's own windows. A compositing manager keeps every
// window's contents whatever lies above it; without one the server reads a window from the
// screen, so the program's windows that meet `rootFrame` (the window's frame, root coordinates)
// are hidden until the screen has settled without them (as for grabWithoutOwnWindows) and come
// back after the grab. The window itself stays shown when it is one of them. Where the desktop
// takes the pictures (Platform::desktopPictures), the window's frame on screen is cut from a new
// one, taken without the program's windows.
QCoro::Task<Expected<QImage>> grabWindowWithoutOwnWindows(Platform &platform, quint32 windowNumber,
                                                          QRect rootFrame);

} // namespace lumisnap
