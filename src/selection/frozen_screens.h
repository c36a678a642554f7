#pragma once

#include "capture/screen_capture_service.h"
#include "core/error.h"
#include "core/platform.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

namespace lumisnap {

// One screen as it was when a selection began.
struct FrozenScreen {
    ScreenInfo screen;
    QImage image; // the screen's whole frame at its full pixel resolution
};

// Captures the whole frame of every screen, in order and one at a time, before any overlay is
// shown. After each capture `shouldStop` is asked; when it answers true the captures made so far
// are dropped and the result is CancelledError::cancelled. Without screens the result is
// CaptureError::noActiveScreen; the first failing capture's error ends it.
QCoro::Task<Expected<QList<FrozenScreen>>>
freezeScreens(ScreenCaptureService service, QList<ScreenInfo> screens, std::function<bool()> shouldStop);

// Shows a frozen screen picture stretched over the whole widget; input passes through it. Only
// the exposed part is drawn, so overlays above it can repaint small areas cheaply.
class FrozenImageView : public QWidget {
public:
    explicit FrozenImageView(QImage image, QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

} // namespace lumisnap
