#include "tray/pinned_shot_panel.h"

#include "core/image_operations.h"
#include "core/platform.h"
#include "core/screen_space.h"
#include "render/gaussian_blur.h"
#include "tray/tray_layout.h"
#include "tray/tray_style.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumisnap {

namespace {

constexpr double cornerRadius = 8;
constexpr double closeDiameter = 22;
constexpr double closeInset = 8;
// The image's shadow: black at 0.35, blurred by 24 points, 12 points down.
constexpr double shadowBlur = 24;
constexpr double shadowOffset = 12;
constexpr double shadowOpacity = 0.35;

} // namespace

// --- PinnedShotView ----------------------------------------------------------------------------

PinnedShotView::PinnedShotView(const QImage &image, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_image(image), m_onClose(std::move(onClose))
{
    m_imagePoints = pixelSize(image) / std::max(image.devicePixelRatio(), 1e-6);
    setMouseTracking(true);
    m_close = new HoverScaleButton(closeDiameter, QColor::fromRgbF(0, 0, 0, 0.5f), 10, this);
    m_close->setToolTip(tr("Close"));
    m_close->setAccessibleName(tr("Close"));
    m_close->setContentOpacity(0);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    // The close button fades in and out with an ease-out of 0.15 seconds.
    m_fade.setDuration(150);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_close->setContentOpacity(value.toDouble()); });
}

QRectF PinnedShotView::imageRect() const
{
    return fitRect(m_imagePoints, QRectF(rect()));
}

void PinnedShotView::setOpaqueBackground(bool opaque)
{
    m_opaqueBackground = opaque;
    update();
}

void PinnedShotView::resizeEvent(QResizeEvent *)
{
    const QPointF centre(width() - closeInset - closeDiameter / 2, closeInset + closeDiameter / 2);
    m_close->move((centre - m_close->circleCentre()).toPoint());
    scaleImage();
}

void PinnedShotView::scaleImage()
{
    // Scaled once for the panel's size; the full capture is not kept.
    if (m_image.isNull() && !m_scaled.isNull())
        return;
    const double ratio = devicePixelRatioF();
    const QSize pixels = (imageRect().size() * ratio).toSize();
    if (pixels.isEmpty() || m_image.isNull())
        return;
    m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_scaled.setDevicePixelRatio(ratio);
    m_image = QImage();
}

void PinnedShotView::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void PinnedShotView::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void PinnedShotView::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_fade.stop();
    m_fade.setStartValue(m_close->contentOpacity());
    m_fade.setEndValue(hovering ? 1.0 : 0.0);
    m_fade.start();
}

void PinnedShotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    const QPainterPath outline = continuousRoundedRect(area, cornerRadius);
    painter.save();
    painter.setClipPath(outline);
    if (m_opaqueBackground)
        painter.fillRect(area, palette().color(QPalette::Window));
    painter.drawImage(imageRect(), m_scaled);
    painter.restore();
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.22f), 1));
    painter.drawPath(continuousRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
}

// --- PinnedShotPanel ---------------------------------------------------------------------------

PinnedShotPanel::PinnedShotPanel(Platform &platform, const QImage &image)
    : FloatingPanel(platform, cornerRadius, Focus::onShow)
{
    setWindowTitle(tr("Pinned Capture"));
    m_view = new PinnedShotView(
        image, [this] { close(); }, this);
    layOut();
}

QMargins PinnedShotPanel::shadowMargins() const
{
    if (!isCompositing())
        return {};
    // The blur reaches its radius beyond the image; the offset moves it down.
    const int side = int(shadowBlur);
    return QMargins(side, int(shadowBlur - shadowOffset), side, int(shadowBlur + shadowOffset));
}

void PinnedShotPanel::setContentGeometry(const QRect &content)
{
    setPlacedGeometry(content.marginsAdded(shadowMargins()));
    layOut();
}

void PinnedShotPanel::layOut()
{
    const QRect content = rect().marginsRemoved(shadowMargins());
    if (m_view->geometry() != content)
        m_view->setGeometry(content);
}

void PinnedShotPanel::showEvent(QShowEvent *event)
{
    // A compositing manager that came or went since the panel was placed: the image stays where
    // it is, and the window grows or shrinks around it by the shadow's room.
    const QMargins before = shadowMargins();
    const QRect content = geometry().marginsRemoved(before);
    FloatingPanel::showEvent(event);
    if (shadowMargins() != before)
        setContentGeometry(content);
    layOut();
    m_view->setOpaqueBackground(!isCompositing());
}

void PinnedShotPanel::resizeEvent(QResizeEvent *event)
{
    FloatingPanel::resizeEvent(event);
    layOut();
}

void PinnedShotPanel::paintEvent(QPaintEvent *)
{
    const QMargins margins = shadowMargins();
    if (margins.isNull())
        return;
    const QRectF content(m_view->geometry());
    const double ratio = devicePixelRatioF();
    const QSizeF size = QSizeF(width(), height());
    if (m_shadow.isNull() || m_shadow.size() != (size * ratio).toSize() ||
        m_shadow.devicePixelRatio() != ratio) {
        m_shadow = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_shadow.fill(Qt::transparent);
        {
            QPainter shape(&m_shadow);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.scale(ratio, ratio);
            shape.fillPath(continuousRoundedRect(content.translated(0, shadowOffset), cornerRadius),
                           QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
        }
        gaussianBlur(m_shadow, shadowBlur / 2 * ratio);
        m_shadow.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    // Under the image only where it does not cover it: a translucent capture shows the desktop,
    // not its own shadow.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    outside = outside.subtracted(continuousRoundedRect(content, cornerRadius));
    painter.setClipPath(outside);
    painter.drawImage(QPointF(0, 0), m_shadow);
}

void PinnedShotPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    FloatingPanel::keyPressEvent(event);
}

void PinnedShotPanel::closeEvent(QCloseEvent *event)
{
    FloatingPanel::closeEvent(event);
    if (event->isAccepted() && onClosing)
        onClosing();
}

// --- PinnedShotWindowController ----------------------------------------------------------------

PinnedShotWindowController::PinnedShotWindowController(PinnedShotRequest request, Platform &platform)
    : m_onClose(std::move(request.onClose)),
      m_panel(std::make_unique<PinnedShotPanel>(platform, request.image))
{
    m_panel->setContentGeometry(qtWindowRectFromGlobal(request.frame, platform.screens()));
    m_panel->onClosing = [this] {
        // Told once; the store releases this controller on a later turn.
        if (auto onClose = std::exchange(m_onClose, nullptr))
            onClose(this);
    };
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

PinnedShotWindowController::~PinnedShotWindowController()
{
    m_panel->onClosing = nullptr;
}

std::function<std::unique_ptr<PinnedShotController>(PinnedShotRequest)>
makePinnedShotFactory(Platform &platform)
{
    return [&platform](PinnedShotRequest request) -> std::unique_ptr<PinnedShotController> {
        return std::make_unique<PinnedShotWindowController>(std::move(request), platform);
    };
}

} // namespace lumisnap
