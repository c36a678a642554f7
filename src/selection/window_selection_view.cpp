#include "selection/window_selection_view.h"

#include "core/screen_space.h"
#include "selection/window_highlight.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <QCoreApplication>
#include <algorithm>

namespace lumisnap {

WindowSelectionView::WindowSelectionView(ScreenInfo hostScreen, QList<WindowInfo> selectableWindows,
                                         QImage frozenScreen, WindowSelectionViewEnvironment environment,
                                         QWidget *parent)
    : QWidget(parent), m_hostScreen(std::move(hostScreen)), m_selectableWindows(std::move(selectableWindows)),
      m_frozenScreen(std::move(frozenScreen)), m_environment(std::move(environment))
{
    setWindowTitle(QCoreApplication::translate("lumisnap::WindowSelectionView", "Lumisnap window selection"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    if (m_frozenScreen.isNull())
        setAttribute(Qt::WA_TranslucentBackground);
    else
        setAttribute(Qt::WA_OpaquePaintEvent);
    resize(m_hostScreen.frame.size().toSize());
}

WindowSelectionView::~WindowSelectionView() = default;

QPointF WindowSelectionView::globalPoint(QPointF viewPoint) const
{
    return globalPointFromDisplayLocal(viewPoint, m_hostScreen.frame);
}

void WindowSelectionView::updateHighlight(QPointF globalPoint)
{
    std::optional<WindowInfo> hit = windowAt(m_selectableWindows, globalPoint);
    if (hit.has_value() == m_highlightedWindow.has_value() && (!hit || hit->id == m_highlightedWindow->id))
        return;
    setHighlightedWindow(std::move(hit));
}

WindowHighlightLayout WindowSelectionView::highlightLayout(const WindowInfo &window) const
{
    const QFontMetricsF metrics(WindowHighlightStyle::labelFont(), this);
    const QString text = windowLabelText(window);
    return layoutWindowHighlight(window.globalBounds, m_hostScreen.frame,
                                 QSizeF(metrics.horizontalAdvance(text), metrics.height()));
}

QRegion WindowSelectionView::highlightRegion(const std::optional<WindowInfo> &window) const
{
    if (!window)
        return {};
    const WindowHighlightLayout layout = highlightLayout(*window);
    // A little more than the shapes, for their antialiased edges.
    return QRegion(layout.window.toAlignedRect().adjusted(-2, -2, 2, 2)) |
           QRegion(layout.label.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void WindowSelectionView::setHighlightedWindow(std::optional<WindowInfo> window)
{
    // Only what the old and the new highlight cover is drawn again.
    const QRegion dirty = highlightRegion(m_highlightedWindow) | highlightRegion(window);
    m_highlightedWindow = std::move(window);
    setCursor(m_highlightedWindow ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update(dirty);
}

void WindowSelectionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    if (m_environment.pointerLocation)
        updateHighlight(m_environment.pointerLocation());
    if (!m_trackingTimer && m_environment.makeTimer) {
        m_trackingTimer = m_environment.makeTimer();
        m_trackingTimer->start(std::chrono::round<std::chrono::milliseconds>(windowPollInterval), true,
                               [this] {
                                   if (m_environment.pointerLocation)
                                       updateHighlight(m_environment.pointerLocation());
                               });
    }
    if (!m_isArmedForSelection && !m_armingTimer && m_environment.makeTimer) {
        m_armingTimer = m_environment.makeTimer();
        m_armingTimer->start(windowSelectionArmingDelay, false, [this] { m_isArmedForSelection = true; });
    }
}

void WindowSelectionView::hideEvent(QHideEvent *event)
{
    stopTracking();
    QWidget::hideEvent(event);
}

void WindowSelectionView::stopTracking()
{
    if (m_trackingTimer)
        m_trackingTimer->stop();
    m_trackingTimer.reset();
}

void WindowSelectionView::mousePressEvent(QMouseEvent *event)
{
    updateHighlight(globalPoint(event->position()));
    event->accept();
}

void WindowSelectionView::mouseMoveEvent(QMouseEvent *event)
{
    updateHighlight(globalPoint(event->position()));
    event->accept();
}

void WindowSelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const QPointF point = globalPoint(event->position());
    // A window that appeared since the selection began can still be picked.
    std::optional<WindowInfo> hit;
    if (m_environment.selectableWindows)
        hit = windowAt(m_environment.selectableWindows(), point);
    if (!hit)
        hit = windowAt(m_selectableWindows, point);
    setHighlightedWindow(hit);
    if (m_isArmedForSelection && hit && onSelection)
        onSelection(hit->id);
}

void WindowSelectionView::keyPressEvent(QKeyEvent *event)
{
    // Every key stops here; only Escape does something.
    event->accept();
    if (event->key() == Qt::Key_Escape && onCancel)
        onCancel();
}

void WindowSelectionView::paintEvent(QPaintEvent *event)
{
    using S = WindowHighlightStyle;
    QPainter painter(this);
    if (m_frozenScreen.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &exposed : event->region())
            painter.fillRect(exposed, S::dimmingColor());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // The frozen screen stretched over the view; at the screen's own scale a plain copy.
        const double sx = m_frozenScreen.width() / double(std::max(1, width()));
        const double sy = m_frozenScreen.height() / double(std::max(1, height()));
        for (const QRect &exposed : event->region()) {
            const QRectF source(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx,
                                exposed.height() * sy);
            painter.drawImage(QRectF(exposed), m_frozenScreen, source);
            painter.fillRect(exposed, S::dimmingColor());
        }
    }
    if (!m_highlightedWindow)
        return;

    const WindowHighlightLayout layout = highlightLayout(*m_highlightedWindow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(layout.window, S::fillColor());
    painter.setPen(QPen(S::outlineColor(), S::outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(layout.outline, S::outlineCornerRadius, S::outlineCornerRadius);

    painter.setPen(Qt::NoPen);
    painter.setBrush(S::labelColor());
    painter.drawRoundedRect(layout.label, S::labelCornerRadius, S::labelCornerRadius);
    painter.setFont(S::labelFont());
    painter.setPen(S::labelTextColor());
    // A title longer than the window is cut off at the text rectangle's edge, not elided.
    painter.setClipRect(layout.text);
    painter.drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter, windowLabelText(*m_highlightedWindow));
}

} // namespace lumisnap
