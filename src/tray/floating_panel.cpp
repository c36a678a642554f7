#include "tray/floating_panel.h"

#include "core/platform.h"
#include "tray/tray_style.h"

#include <QMouseEvent>
#include <QWindow>

namespace lumisnap {

FloatingPanel::FloatingPanel(Platform &platform, double cornerRadius, Focus focus, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          (focus == Focus::never ? Qt::WindowDoesNotAcceptFocus : Qt::WindowFlags())),
      m_platform(platform), m_cornerRadius(cornerRadius)
{
    // A window with an alpha channel: see-through where a compositing manager blends it, and
    // painted opaque inside its shape where none does.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    if (focus == Focus::never)
        setAttribute(Qt::WA_ShowWithoutActivating);
    m_compositing = m_platform.isCompositing();
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    // Before every map: window managers drop these states when a window is hidden.
    m_platform.setFloatingWindowState(quint32(winId()));
    updateShape();
    QWidget::showEvent(event);
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    updateShape();
    QWidget::resizeEvent(event);
}

void FloatingPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (onMoved && event->pos() != event->oldPos())
        onMoved(event->oldPos(), event->pos());
}

void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    // A press that no control took: the background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingPanel::updateShape()
{
    const bool compositing = m_platform.isCompositing();
    const bool changed = compositing != m_compositing;
    m_compositing = compositing;
    shapeRoundedWindow(*this, m_cornerRadius, compositing);
    if (changed)
        update();
}

} // namespace lumisnap
