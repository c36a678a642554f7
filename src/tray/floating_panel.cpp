#include "tray/floating_panel.h"

#include "core/platform.h"
#include "tray/tray_style.h"

#include <QApplication>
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

FloatingPanel::~FloatingPanel()
{
    if (m_filtered)
        m_filtered->removeEventFilter(this);
}

void FloatingPanel::setPlacedGeometry(const QRect &geometry)
{
    setGeometry(geometry);
    if (isVisible())
        reportPlacement();
}

void FloatingPanel::reportPlacement()
{
    const double ratio = devicePixelRatioF();
    const QRect placed = geometry();
    m_platform.placeOwnWindow(quint32(winId()),
                              QRect(QPoint(qRound(placed.x() * ratio), qRound(placed.y() * ratio)),
                                    QSize(qRound(placed.width() * ratio), qRound(placed.height() * ratio))),
                              false);
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    // Before every map: window managers drop these states when a window is hidden.
    m_platform.setFloatingWindowState(quint32(winId()));
    reportPlacement();
    // Every pointer event of the window passes here first, whichever widget it goes to: the
    // first one after a move by the window manager tells that the move has ended.
    if (QWindow *window = windowHandle(); window && window != m_filtered) {
        if (m_filtered)
            m_filtered->removeEventFilter(this);
        m_filtered = window;
        window->installEventFilter(this);
    }
    updateShape();
    QWidget::showEvent(event);
}

void FloatingPanel::hideEvent(QHideEvent *event)
{
    m_pressAt.reset();
    endUserMove();
    QWidget::hideEvent(event);
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    updateShape();
    QWidget::resizeEvent(event);
}

void FloatingPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_systemMove)
        m_systemMoveStarted = true;
    if (onMoved && event->pos() != event->oldPos())
        onMoved(event->oldPos(), event->pos(), m_userMoving);
}

void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    // A press that no control took: the background, which moves the window once dragged.
    endUserMove();
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->globalPosition();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_grip && (event->buttons() & Qt::LeftButton)) {
        move((event->globalPosition() - *m_grip).toPoint());
        event->accept();
        return;
    }
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF travelled = event->globalPosition() - *m_pressAt;
    if (travelled.manhattanLength() < QApplication::startDragDistance()) {
        event->accept();
        return;
    }
    const QPointF pressAt = *std::exchange(m_pressAt, std::nullopt);
    m_userMoving = true;
    // The window goes where the user takes it, wherever the program put it before.
    m_platform.placeOwnWindow(quint32(winId()), QRect(), false);
    if (windowHandle() && windowHandle()->startSystemMove()) {
        m_systemMove = true;
    } else {
        // No window manager to move it: the window follows the pointer, from where the press was.
        m_grip = pressAt - QPointF(pos());
        move((event->globalPosition() - *m_grip).toPoint());
    }
    event->accept();
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // While the window manager moves the window, Qt tells of a release at once; the drag is over
    // when the pointer comes back (eventFilter). A release that came before the window manager
    // took the pointer makes Qt cancel the move it asked for.
    const bool ours = m_pressAt || m_grip;
    m_pressAt.reset();
    if (!m_systemMove)
        endUserMove();
    if (ours) {
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager holds the pointer while it moves the window, and gives it back when the
    // button is released; Qt tells of the release it will not see at once (a release, an enter),
    // before the window has moved at all. Once the window has moved, the first pointer event
    // that reaches it again means that the user's drag is over.
    if (watched == m_filtered && m_systemMove && m_systemMoveStarted) {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
                endUserMove();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Enter:
        case QEvent::Leave:
            endUserMove();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::endUserMove()
{
    m_userMoving = false;
    m_systemMove = false;
    m_systemMoveStarted = false;
    m_grip.reset();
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
