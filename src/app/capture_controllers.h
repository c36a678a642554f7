#pragma once

#include "capture/screen_capture_service.h"
#include "core/capture_item.h"
#include "core/error.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lumisnap {

class CaptureStore;

// What the store needs of the windows it drives. Each kind of controller is built by a factory
// that the shell hands to the store, so that the store never depends on a window's code and
// tests can hand it controllers of their own. A controller reports back only through the
// callbacks it was built with; the store releases it when it reports that it has finished.

// How long a capture started from a menu waits before it reads the screens, so that the menu has
// closed and what it covered has been repainted.
inline constexpr std::chrono::milliseconds menuCloseDelay{150};

// The frozen full-screen overlays on which the user drags out a rectangle.
class AreaSelectionController {
public:
    virtual ~AreaSelectionController() = default;
    // Opens the overlays.
    virtual void begin() = 0;
};

struct AreaSelectionRequest {
    // The selected part of the frozen screen.
    std::function<void(const QImage &)> onSelection;
    // Called exactly once when the selection ends for any reason, before any delivery.
    std::function<void()> onFinish;
    // When set, a completed selection is delivered here (rectangle in the global space, made
    // integral and clipped to its screen) instead of to onSelection.
    std::function<void(const QRectF &, const QImage &)> onRegionSelection;
    std::optional<QString> instruction;
};

// The hover-and-click overlay that picks one window.
class WindowSelectionController {
public:
    virtual ~WindowSelectionController() = default;
    virtual void begin() = 0;
};

struct WindowSelectionRequest {
    // The picked window's number; called after onFinish.
    std::function<void(quint32)> onSelection;
    // Where the overlays showed a picture that the desktop took for them (Wayland), the picked
    // window's number and its part of that picture, instead of onSelection; called after onFinish.
    std::function<void(quint32, const QImage &)> onPictureSelection;
    // Called exactly once when the selection ends.
    std::function<void()> onFinish;
};

// The window that scrolls a region and stitches its frames.
class ScrollingCaptureController {
public:
    virtual ~ScrollingCaptureController() = default;
    // Shows the capture's window, brings it forward and activates the program.
    virtual void showWindow() = 0;
    // Replaces the capture's status line (the quit guard explains there why it refused).
    virtual void setStatusText(const QString &text) = 0;
    // Ends the capture as its Cancel button does: `onEnd` is called with none.
    virtual void cancel() = 0;
};

struct ScrollingCaptureRequest {
    QImage firstImage;
    QRectF rect; // global space
    // Called once: with the stitched image, or with none when the capture was cancelled.
    std::function<void(std::optional<QImage>)> onEnd;
};

// The floating tray of recent captures.
class CaptureTrayController {
public:
    virtual ~CaptureTrayController() = default;
    // Re-sizes and re-places the tray for the current number of captures.
    virtual void refitWindow() = 0;
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;
};

// An editor window open on one capture.
class AnnotationWindowController {
public:
    virtual ~AnnotationWindowController() = default;
    // Shows the window (restoring it when minimised), activates the program and raises it.
    virtual void bringForward() = 0;
    // Closes the window; `onClose` runs as when the user closes it.
    virtual void close() = 0;
};

struct AnnotationWindowRequest {
    std::shared_ptr<CaptureItem> item;
    // The editor's Apply: saves the item and refits the tray.
    std::function<void(CaptureItem &)> onApply;
    // The window closed, however it was closed.
    std::function<void()> onClose;
};

// A capture pinned to the screen as a floating panel.
class PinnedShotController {
public:
    virtual ~PinnedShotController() = default;
};

struct PinnedShotRequest {
    QImage image; // the rendered capture as it was when pinned
    // The panel's frame in the global space: pinnedPanelSize, centred on the main screen's
    // visible frame.
    QRectF frame;
    // The panel closed; the store forgets the controller (it is destroyed on a later turn).
    std::function<void(PinnedShotController *)> onClose;
};

// A factory left empty means that kind of window is not available: its command ends at once.
struct CaptureControllerFactories {
    std::function<std::unique_ptr<AreaSelectionController>(AreaSelectionRequest, ScreenCaptureService)>
        areaSelection;
    std::function<std::unique_ptr<WindowSelectionController>(WindowSelectionRequest)> windowSelection;
    std::function<Expected<std::unique_ptr<ScrollingCaptureController>>(ScrollingCaptureRequest)>
        scrollingCapture;
    // Called with the store and the callback to run when the user moves the tray.
    std::function<std::unique_ptr<CaptureTrayController>(CaptureStore &, std::function<void()> onMove)> tray;
    std::function<std::unique_ptr<AnnotationWindowController>(AnnotationWindowRequest)> annotationWindow;
    std::function<std::unique_ptr<PinnedShotController>(PinnedShotRequest)> pinnedShot;
};

} // namespace lumisnap
