#include "selection/frozen_screens.h"

#include "core/cancellation.h"
#include "core/capture_error.h"

#include <QPaintEvent>
#include <QPainter>

namespace lumisnap {

QCoro::Task<Expected<QList<FrozenScreen>>>
freezeScreens(ScreenCaptureService service, QList<ScreenInfo> screens, std::function<bool()> shouldStop)
{
    if (screens.isEmpty())
        co_return CaptureError::noActiveScreen;
    QList<FrozenScreen> frozen;
    for (const ScreenInfo &screen : screens) {
        Expected<QImage> image = co_await service.captureScreenRect(screen.frame);
        if (shouldStop())
            co_return CancelledError::cancelled;
        if (!image)
            co_return image.error();
        frozen.append({screen, std::move(*image)});
    }
    co_return frozen;
}

FrozenImageView::FrozenImageView(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrozenImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_image.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // Stretched on both axes to fill the view; at the screen's own scale this is a plain copy.
    const double sx = m_image.width() / double(std::max(1, width()));
    const double sy = m_image.height() / double(std::max(1, height()));
    for (const QRect &exposed : event->region()) {
        const QRectF source(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy);
        painter.drawImage(QRectF(exposed), m_image, source);
    }
}

} // namespace lumisnap
