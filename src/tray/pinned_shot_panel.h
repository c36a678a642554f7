#pragma once

#include "app/capture_controllers.h"
#include "tray/floating_panel.h"
#include "tray/hover_scale_button.h"

#include <QImage>
#include <QObject>
#include <QVariantAnimation>

#include <functional>
#include <memory>

namespace lumisnap {

class Platform;

// A pinned capture: the image fitted into the panel with rounded corners and a fine outline,
// and a round close button in the top-right corner that fades in while the pointer is over
// the panel.
class PinnedShotView : public QWidget {
    Q_OBJECT
public:
    PinnedShotView(const QImage &image, std::function<void()> onClose, QWidget *parent = nullptr);

    HoverScaleButton &closeButton() { return *m_close; }
    bool hovering() const { return m_hovering; }
    // Whether the panel's own background shows where the image leaves room (no compositing).
    void setOpaqueBackground(bool opaque);
    // The image as drawn, scaled once for the panel.
    const QImage &scaledImage() const { return m_scaled; }
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);
    void scaleImage();

    QImage m_image; // released once scaled
    QSizeF m_imagePoints;
    QImage m_scaled;
    std::function<void()> m_onClose;
    HoverScaleButton *m_close;
    bool m_hovering = false;
    bool m_opaqueBackground = false;
    QVariantAnimation m_fade;
};

// The floating panel of a pinned capture; Escape closes it. Where a compositing manager blends
// windows, the panel's window also holds the image's drop shadow (black at 0.35, blurred by 24
// points, 12 points down) around the view; without one there is nothing to draw it on, and the
// window is the view alone.
class PinnedShotPanel : public FloatingPanel {
    Q_OBJECT
public:
    PinnedShotPanel(Platform &platform, const QImage &image);
    PinnedShotView &view() { return *m_view; }
    // Places the panel so that its image has the frame `content` (Qt's window coordinates).
    void setContentGeometry(const QRect &content);
    // The room around the image that the shadow takes in the window (none without compositing).
    QMargins shadowMargins() const;
    // Runs when the panel is about to close, however it closes.
    std::function<void()> onClosing;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    PinnedShotView *m_view;
    QImage m_shadow;
};

// Owns one pinned panel, placed where the request says, shown, focused and in front; reports
// through the request's `onClose` when the panel closes.
class PinnedShotWindowController : public QObject, public PinnedShotController {
    Q_OBJECT
public:
    PinnedShotWindowController(PinnedShotRequest request, Platform &platform);
    ~PinnedShotWindowController() override;
    PinnedShotPanel &panel() { return *m_panel; }

private:
    std::function<void(PinnedShotController *)> m_onClose;
    std::unique_ptr<PinnedShotPanel> m_panel;
};

// The pinned-shot factory the shell hands to the store.
std::function<std::unique_ptr<PinnedShotController>(PinnedShotRequest)>
makePinnedShotFactory(Platform &platform);

} // namespace lumisnap
