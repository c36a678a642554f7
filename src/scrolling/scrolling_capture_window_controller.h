#pragma once

#include "app/capture_controllers.h"
#include "core/platform.h"
#include "scrolling/scroll_driver.h"
#include "scrolling/scrolling_capture_controls.h"
#include "scrolling/scrolling_capture_model.h"
#include "scrolling/scrolling_outline_window.h"

#include <QMargins>
#include <QObject>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumisnap {

// Shows one scrolling capture: the floating controls panel ("Scrolling Capture") placed in a
// corner of the region's screen away from the region, and the dashed outline around the region.
// It owns the model; when the model ends it closes both windows and then reports to the store.
// Closing the panel cancels the capture.
class ScrollingCaptureWindowController : public QObject, public ScrollingCaptureController {
    Q_OBJECT
public:
    // Opens what the user asked for by "Open Accessibility Settings"; false when nothing opened.
    using SettingsOpener = std::function<bool()>;

    // Fails with the model's creation errors; then no window exists. The outline shows at once,
    // the panel when the store shows the window. Without `openAccessibilitySettings` the panel
    // offers no "Open Accessibility Settings".
    static Expected<std::unique_ptr<ScrollingCaptureWindowController>>
    create(ScrollingCaptureRequest request, std::unique_ptr<ScrollDriver> driver, Platform &platform,
           SettingsOpener openAccessibilitySettings = {});
    ~ScrollingCaptureWindowController() override;

    void showWindow() override;
    void setStatusText(const QString &text) override;
    void cancel() override;

    ScrollingCaptureModel &model() const { return *m_model; }
    QWidget &panel() const { return *m_panel; }
    ScrollingCaptureControls &controls() const { return *m_controls; }
    // The outline's windows: one, or one per side where input shapes cannot be trusted.
    const std::vector<std::unique_ptr<ScrollingOutlineWindow>> &outlines() const { return m_outlines; }
    ScrollingOutlineWindow &outline() const { return *m_outlines.front(); }
    // Where the panel's frame was last placed (global space, points).
    QRectF panelFrame() const { return m_panelFrame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ScrollingCaptureWindowController(std::unique_ptr<ScrollingCaptureModel> model, Platform &platform);
    void place();
    // The panel's frame size: as Qt knows it, else its content with the frame the platform told.
    QSize panelFrameSize();
    bool qtKnowsTheFrame() const;
    // The frame the platform told, in Qt's units (asked for once).
    // Has the platform keep `window` at `frame` (Qt's coordinates) where the window manager would
    // place it by itself.
    void placeThroughPlatform(QWidget &window, const QRect &frame, bool titled);
    QMargins toldFrame();

    std::unique_ptr<ScrollingCaptureModel> m_model;
    Platform &m_platform;
    std::unique_ptr<QWidget> m_panel;
    ScrollingCaptureControls *m_controls = nullptr;
    std::vector<std::unique_ptr<ScrollingOutlineWindow>> m_outlines;
    // Whether `window` is one of the outline's.
    ScrollingOutlineWindow *outlineOf(const QWindow *window) const;
    QRectF m_panelFrame;
    QSize m_placedFrameSize;
    std::optional<QMargins> m_frameExtents; // pixels, as the platform told
    QList<QObject *> m_floating;            // shown windows already made floating
};

// The store's factory for scrolling captures on this platform.
std::function<Expected<std::unique_ptr<ScrollingCaptureController>>(ScrollingCaptureRequest)>
makeScrollingCaptureFactory(Platform &platform);

} // namespace lumisnap
