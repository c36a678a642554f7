#include "tray/hover_scale_button.h"

#include "tray/tray_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace lumisnap {

HoverScaleButton::HoverScaleButton(double diameter, QColor fill, double symbolSize, QWidget *parent)
    : QAbstractButton(parent), m_diameter(diameter), m_fill(fill), m_symbolSize(symbolSize), m_hover(1.12)
{
    // Room for the grown circle.
    const int side = int(std::ceil(diameter * m_hover.scale())) + 1;
    setFixedSize(side, side);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    connect(&m_hover, &HoverScaleModifier::changed, this, qOverload<>(&QWidget::update));
}

bool HoverScaleButton::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - circleCentre();
    return std::hypot(d.x(), d.y()) <= m_diameter / 2;
}

void HoverScaleButton::mouseMoveEvent(QMouseEvent *event)
{
    // Hover follows the button's own frame, not the grown circle.
    const QPointF d = event->position() - circleCentre();
    m_hover.setHovering(std::abs(d.x()) <= m_diameter / 2 && std::abs(d.y()) <= m_diameter / 2);
    QAbstractButton::mouseMoveEvent(event);
}

void HoverScaleButton::leaveEvent(QEvent *event)
{
    m_hover.setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void HoverScaleButton::setContentOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void HoverScaleButton::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = m_hover.currentScale();
    painter.translate(circleCentre());
    painter.scale(scale, scale);
    painter.setOpacity(m_opacity * (isDown() ? 0.7 : 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(QPointF(0, 0), m_diameter / 2, m_diameter / 2);
    const QRectF box(-m_symbolSize / 2, -m_symbolSize / 2, m_symbolSize, m_symbolSize);
    drawSymbol(painter, TraySymbol::xmark, box, Qt::white, SymbolWeight::bold);
}

} // namespace lumisnap
