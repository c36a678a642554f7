#include "selection/area_selection_view.h"

#include "selection/area_selection_geometry.h"
#include "selection/frozen_screens.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace lumisnap {

AreaSelectionView::AreaSelectionView(const QImage &frozenImage, std::optional<QImage> frozenBitmap,
                                     std::optional<QString> instruction, QWidget *parent)
    : QWidget(parent), m_background(new FrozenImageView(frozenImage, this)),
      m_overlay(new SelectionOverlayView(std::move(frozenBitmap), std::move(instruction), this))
{
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frozen picture covers everything: no background to fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

AreaSelectionView::~AreaSelectionView() = default;

void AreaSelectionView::resizeEvent(QResizeEvent *)
{
    m_background->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

QPointF AreaSelectionView::clamped(QPointF position) const
{
    return clampToBounds(position, QRectF(QPointF(0, 0), QSizeF(size())));
}

void AreaSelectionView::pointerMoved(QPointF position)
{
    m_overlay->setState(position, m_overlay->selection());
}

void AreaSelectionView::pointerLeft()
{
    if (m_overlay->cursorPoint())
        m_overlay->setState(std::nullopt, m_overlay->selection());
}

void AreaSelectionView::pressed(QPointF position)
{
    const QPointF p = clamped(position);
    m_startPoint = p;
    m_overlay->setState(p, QRectF(p, QSizeF(0, 0)));
}

void AreaSelectionView::dragged(QPointF position)
{
    const QPointF c = clamped(position);
    m_overlay->setState(c, m_startPoint ? std::optional(dragRectangle(*m_startPoint, c))
                                        : m_overlay->selection());
}

void AreaSelectionView::released(QPointF position)
{
    if (!m_startPoint || !window()->isVisible()) {
        if (onCancel)
            onCancel();
        return;
    }
    const QRectF r = dragRectangle(*m_startPoint, clamped(position));
    if (isLargeEnoughSelection(r)) {
        if (onSelection)
            onSelection(r);
    } else if (onCancel) {
        onCancel();
    }
}

std::pair<AreaSelectionView *, QPointF> AreaSelectionView::route(const QMouseEvent &event, bool buttonsDown)
{
    AreaSelectionView *target = inputTarget ? inputTarget(event.globalPosition(), buttonsDown) : nullptr;
    if (!target || target == this)
        return {this, event.position()};
    return {target, target->mapFromGlobal(event.globalPosition())};
}

void AreaSelectionView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    auto [target, position] = route(*event, false);
    target->pressed(position);
}

void AreaSelectionView::mouseMoveEvent(QMouseEvent *event)
{
    const bool dragging = event->buttons() & Qt::LeftButton;
    auto [target, position] = route(*event, dragging);
    if (dragging)
        target->dragged(position);
    else
        target->pointerMoved(position);
}

void AreaSelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    auto [target, position] = route(*event, true);
    target->released(position);
}

void AreaSelectionView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && onCancel)
        onCancel();
    // Every other key is swallowed.
}

} // namespace lumisnap
