#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace lumisnap {

class Platform;

// A frameless window that floats above ordinary windows on every desktop, stays out of the
// taskbar and the pager, and moves when its background is dragged. Its rounded corners are
// see-through where a compositing manager runs and cut off by the window's shape where none
// does; `isCompositing()` tells the content which background to paint.
//
// A drag of the background becomes a move once the pointer has gone the platform's drag
// distance with the button held: the window manager then moves the window (where it cannot, the
// panel follows the pointer itself). A click that does not travel that far moves nothing. Every
// change of position is reported with whether it belongs to such a drag of the user's; a
// re-placement by the window manager or by the program never does.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    enum class Focus { never, onShow };
    FloatingPanel(Platform &platform, double cornerRadius, Focus focus, QWidget *parent = nullptr);
    ~FloatingPanel() override;

    bool isCompositing() const { return m_compositing; }
    // Whether the user is dragging the window now.
    bool isUserMoving() const { return m_userMoving; }
    // Takes the user's drag for over (the program is about to place the window itself).
    void endUserMove();
    // The program puts the window at `geometry` (Qt's coordinates), and has the window manager
    // keep it there where it would place the window by itself.
    void setPlacedGeometry(const QRect &geometry);
    // Called for every change of the window's position, with the old and the new one.
    std::function<void(QPoint from, QPoint to, bool byUser)> onMoved;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateShape();
    // Tells the platform where the program has put the window.
    void reportPlacement();

    Platform &m_platform;
    double m_cornerRadius;
    bool m_compositing = false;
    // Where a press of the background began (global), until it becomes a drag or ends.
    std::optional<QPointF> m_pressAt;
    bool m_userMoving = false;
    // The window manager moves the window; the pointer comes back to us when it is done.
    bool m_systemMove = false;
    bool m_systemMoveStarted = false; // the window manager has moved the window
    // Where the window follows the pointer itself: the pointer's offset from its top-left corner.
    std::optional<QPointF> m_grip;
    QPointer<QWindow> m_filtered;
};

} // namespace lumisnap
