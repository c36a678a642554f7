#include "tray/pinned_shot_panel.h"

#include "core/image_operations.h"
#include "core/platform.h"
#include "core/screen_space.h"
#include "tray/tray_layout.h"
#include "tray/tray_style.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lumisnap {

namespace {

constexpr double cornerRadius = 8;
constexpr double closeDiameter = 22;
constexpr double closeInset = 8;

} // namespace

// --- PinnedShotView ----------------------------------------------------------------------------

PinnedShotView::PinnedShotView(const QImage &image, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_image(image), m_onClose(std::move(onClose))
{
    m_imagePoints = pixelSize(image) / std::max(image.devicePixelRatio(), 1e-6);
    setMouseTracking(true);
    m_close = new HoverScaleButton(closeDiameter, QColor::fromRgbF(0, 0, 0, 0.5f), 10, this);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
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
    setWindowTitle(QStringLiteral("Pinned Capture"));
    m_view = new PinnedShotView(
        image, [this] { close(); }, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void PinnedShotPanel::showEvent(QShowEvent *event)
{
    FloatingPanel::showEvent(event);
    m_view->setOpaqueBackground(!isCompositing());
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
    m_panel->setGeometry(qtWindowRectFromGlobal(request.frame, platform.screens()));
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
