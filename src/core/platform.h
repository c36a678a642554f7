#pragma once

#include "core/error.h"
#include "core/incoming_image.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace lumisnap {

// Two screen spaces meet here. The logic works in the *global space*: points, origin at the
// bottom-left corner of the primary screen, y up. The window list, display bounds and
// synthetic input use *root coordinates*: X11 root-window pixels, origin top-left, y down.
// Implementations convert between them; nothing above this interface talks to X directly.

struct ScreenInfo {
    QString name;                         // the output's name, e.g. "DP-1"
    QRectF frame;                         // global space, points
    QRectF visibleFrame;                  // global space, points, without panels and docks
    QRect rootGeometry;                   // root coordinates, pixels
    double backingScale = 1.0;            // pixels per point
    std::optional<quint32> displayNumber; // stable id of the screen (RandR CRTC or output)
};

// One top-level window as the window manager lists it.
struct PlatformWindow {
    quint32 number = 0;     // the client window's X id
    int layer = 0;          // 0 for normal and dialog windows, another value for docks, desktops, menus...
    qint32 ownerPid = 0;    // _NET_WM_PID, 0 when unknown
    QString ownerName;      // WM_CLASS class, empty when unknown
    QString title;          // _NET_WM_NAME (or WM_NAME), empty when unknown
    QRect bounds;           // frame (decorations included), root coordinates
    double alpha = 1.0;     // _NET_WM_WINDOW_OPACITY as 0..1
    bool isOnScreen = true; // mapped and not minimised
};

// What a window number names, to tell why a window cannot be captured.
enum class WindowPresence {
    unknown,      // the platform cannot tell
    shown,        // a window that is on screen
    noSuchWindow, // no window has this number
    rootWindow,   // the desktop's root window, not a window of a program
    notShown,     // a window that is minimised or otherwise not on screen
};

// Where the desktop itself takes pictures of the screen (a Wayland compositor through its
// screenshot service) instead of letting the program read the display server: each picture is
// of the whole desktop, is taken asynchronously and may show the desktop's own dialog first.
class DesktopPictures {
public:
    virtual ~DesktopPictures() = default;
    // The pixels of `rootRect` (root coordinates), cut from one new picture of the whole
    // desktop, at the picture's resolution (which may be finer than root pixels on scaled
    // outputs). Nothing of the picture stays behind on disk.
    virtual QCoro::Task<Expected<QImage>> cutFromNewPicture(QRect rootRect) = 0;
    // A new picture of `rootRect` that is to be written as a PNG file. Where the desktop's
    // picture is that rectangle exactly and the desktop wrote it as a PNG file, the file as it
    // can be written on (`png`, of `size` pixels), which spares decoding it and encoding it
    // again; otherwise the pixels (`image`), as cutFromNewPicture gives them.
    struct PngOrPixels {
        QByteArray png;
        QSize size;
        QImage image;
    };
    virtual QCoro::Task<Expected<PngOrPixels>> newPictureForPng(QRect rootRect);
    // Where the desktop lets the user pick a window itself (SessionTraits::desktopPicksWindow):
    // its dialog, then the picture of what the user chose there. CancelledError::cancelled when
    // the user closes the dialog.
    virtual QCoro::Task<Expected<QImage>> pictureOfPickedWindow();
};

// What the desktop session lets the program do beyond reading the screen. A plain X11 server
// allows everything; a reason, where one is given, is a full sentence for the user.
struct SessionTraits {
    // Selection overlays are full-screen windows that the window manager manages (Xwayland gives
    // no keyboard to override-redirect windows), rather than override-redirect windows.
    bool managedOverlays = false;
    // Why picking a window cannot work here; empty where it can.
    QString windowSelectionUnavailable;
    // Windows are picked in the desktop's own dialog (DesktopPictures::pictureOfPickedWindow),
    // not on the program's overlays: the desktop lists no windows to the program.
    bool desktopPicksWindow = false;
    // What Capture Window does differently here, for its menu entry's tooltip; empty where it
    // does what it does everywhere.
    QString windowSelectionNote;
    // Why a scrolling capture (which scrolls other programs' windows by itself, or follows the
    // user's scrolling frame by frame) cannot work here; empty where it can.
    QString scrollingCaptureUnavailable;
    // Why a scrolling capture cannot watch its window here (the desktop does not tell where other
    // programs' windows are), said once in its panel: then it notices a window that moved, closed
    // or was covered only by frames that no longer line up. Empty where it watches the window.
    QString scrollTargetUnwatched;
    // Whether the scrolling capture's panel offers "Open Accessibility Settings" while Auto-Scroll
    // may not post input. Off where the desktop grants input in a dialog of its own or not at all:
    // no settings page would help there, and the panel's status says what to do instead.
    bool eventPostingSettingsButton = true;
    // The compositor may give the pointer to one of the program's windows anywhere in its
    // rectangle, whatever the window's input shape (GNOME's Mutter drops an Xwayland window's
    // input shape whenever Xwayland redraws it; KWin routes native windows' pointer by Xwayland
    // windows' rectangles alone): the outline of a scrolling capture is then made of one window per
    // side, so that no window of the program lies over the region, where the wheel turns.
    bool inputShapesUnreliable = false;
};

// What to tell the user when the screen cannot be read: why, and where it can be changed.
struct ScreenAccessAdvice {
    QString title;
    QString message;
    // The label of the button that opens the desktop's settings page for it; empty where the
    // desktop has no such page (`message` then says what to do instead).
    QString settingsButton;
};

// What the program needs from the desktop it runs on. The real implementation talks to X11;
// tests use a scripted double. All calls are made on the main thread.
class Platform {
public:
    virtual ~Platform() = default;

    // --- Screens and pointer -----------------------------------------------------------------
    // The screens in the system's order.
    virtual QList<ScreenInfo> screens() const = 0;
    // The screen holding the primary output; none without screens.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    // The pointer location in the global space.
    virtual QPointF pointerLocation() const = 0;

    // --- Screen capture ----------------------------------------------------------------------
    // Whether the display server lets this process read the screen. Never prompts.
    virtual bool preflightScreenCaptureAccess() = 0;
    // Asks for screen access (may prompt where the desktop has a prompt) and returns the grant.
    virtual bool requestScreenCaptureAccess() = 0;
    // The pixels of `rootRect` (root coordinates, pixels), without the cursor, at full
    // resolution. Fails with a system error when the server refuses the request.
    virtual Expected<QImage> grabRootRect(const QRect &rootRect) = 0;
    // grabRootRect that may also hand the image to `incoming` before all its rows have arrived,
    // for another thread to work on the top while the rest still comes. The caller finishes
    // `incoming` with the result; by default that hands the image over whole.
    virtual Expected<QImage> grabRootRectIncrementally(const QRect &rootRect,
                                                       [[maybe_unused]] IncomingImage &incoming)
    {
        return grabRootRect(rootRect);
    }
    // One window by its number, frame and decorations included, as the user sees it. Covered
    // and off-screen parts are included where the server keeps window contents (compositing).
    // Fails with CaptureError::windowUnavailable when the window no longer exists.
    virtual Expected<QImage> grabWindow(quint32 windowNumber) = 0;
    // Puts each of the program's full-screen windows (by number) full screen on the screen with
    // the given root rectangle, where the window manager does not place them by their geometry;
    // false while the window manager does not know them all yet.
    virtual bool placeFullScreenWindows([[maybe_unused]] const QList<std::pair<quint32, QRect>> &windows)
    {
        return true;
    }
    // The desktop's own picture taker, where screen pixels come from one (see DesktopPictures);
    // none where grabRootRect reads the screen.
    virtual DesktopPictures *desktopPictures() { return nullptr; }
    // Why access is missing and what the user can do, in this desktop's words.
    virtual ScreenAccessAdvice screenAccessAdvice() const;
    // Opens the desktop's settings page named by screenAccessAdvice().settingsButton; false when
    // there is none or it could not be opened.
    virtual bool openScreenAccessSettings() { return false; }
    // What this session allows (see SessionTraits).
    virtual SessionTraits sessionTraits() const { return {}; }
    // Whether a compositing manager runs (window contents are kept off-screen).
    virtual bool isCompositing() const = 0;
    // What `windowNumber` names right now.
    virtual WindowPresence windowPresence(quint32 windowNumber) const
    {
        Q_UNUSED(windowNumber);
        return WindowPresence::unknown;
    }

    // --- Windows -----------------------------------------------------------------------------
    // Top-level windows, front to back.
    virtual QList<PlatformWindow> windows() const = 0;
    // This process's id, to recognise the program's own windows.
    virtual qint32 processId() const = 0;
    // Raises and focuses another program's window.
    virtual bool activateWindow(quint32 windowNumber) = 0;
    // Keeps one of this program's floating windows (a panel, an outline) out of the taskbar and
    // the pager, on every desktop. Call it before the window is shown, or once it is shown:
    // window managers forget these states when a window is hidden.
    virtual void setFloatingWindowState(quint32 windowNumber) = 0;

    // --- The program's own windows -------------------------------------------------------------
    // How opaque the compositing manager draws a top-level window of this program: 1 as painted,
    // 0 not at all. The window stays mapped, in place and in the stacking order. Without a
    // compositing manager this has no visible effect.
    virtual void setWindowOpacity(quint32 windowNumber, double opacity) = 0;
    // Gives back memory kept only to make the next grab faster (buffers of earlier grabs). Called
    // once the program holds no captures; the next grab then allocates afresh.
    virtual void releaseIdleMemory() {}
    // Lets every click and wheel event through one of this program's windows to whatever lies
    // below it (an empty input shape), whatever the toolkit set before.
    virtual void makeInputTransparent(quint32 windowNumber) { (void)windowNumber; }
    // Asks window managers to give one of this program's floating panels a title bar with a close
    // button only: no minimise, no maximise. Call it before the window is shown.
    virtual void setClosablePanelHints(quint32 windowNumber) { (void)windowNumber; }
    // Puts one of this program's floating windows at `rootFrame` (root coordinates, the outer
    // edge of its frame), where the window manager ignores the places programs ask for (sway
    // centres every floating window of Xwayland): through the compositor, once the window is on
    // screen. Where a window's own geometry is honoured this does nothing. Call it after every
    // move or resize made by the program; a null `rootFrame` when the user starts dragging the
    // window, which is then theirs to put anywhere.
    virtual void placeOwnWindow(quint32 windowNumber, const QRect &rootFrame, bool titled)
    {
        (void)windowNumber;
        (void)rootFrame;
        (void)titled;
    }
    // The frame the window manager puts around one of this program's windows, in pixels (left,
    // top, right, bottom). Before the window is shown it is asked for, and awaited a moment;
    // none when no window manager tells.
    virtual std::optional<QMargins> frameExtents(quint32 windowNumber)
    {
        (void)windowNumber;
        return std::nullopt;
    }

    // --- Synthetic input ---------------------------------------------------------------------
    // Whether this process may post input events (the XTEST extension is present).
    virtual bool preflightEventPostingAccess() = 0;
    // Asks for it where the desktop asks the user; true when it is granted now. An answer that
    // comes later makes preflightEventPostingAccess() true then, and calls `granted` (on the main
    // thread, never from within this call) when it is a yes.
    virtual bool requestEventPostingAccess(std::function<void()> granted) = 0;
    // What the user can do while event posting is not allowed, in this desktop's words; empty
    // where the program's general text holds.
    virtual QString eventPostingAdvice() const { return {}; }
    // The scrolling capture that posted (or asked to) has ended: what the desktop granted for it
    // lapses, and the next one asks again.
    virtual void endEventPosting() {}
    // Posts wheel clicks at a point in root coordinates: positive `clicks` scroll the content
    // down (towards the end of a document), negative ones up.
    virtual Expected<void> postWheelClicks(const QPoint &rootPoint, int clicks) = 0;
    virtual QPoint pointerRootPosition() const = 0;
    // Whether the primary (left) pointer button is held down right now, whichever window has it.
    virtual bool primaryButtonDown() const { return false; }
    virtual void warpPointer(const QPoint &rootPoint) = 0;

    // --- Desktop -----------------------------------------------------------------------------
    // Opens a URL with the desktop's handler; false when nothing opened it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a new instance of this program with `arguments`; the caller quits afterwards.
    virtual bool relaunch(const QStringList &arguments) = 0;
};

} // namespace lumisnap
