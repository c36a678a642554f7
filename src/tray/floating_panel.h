#pragma once

#include <QWidget>

#include <functional>

namespace lumisnap {

class Platform;

// A frameless window that floats above ordinary windows on every desktop, stays out of the
// taskbar and the pager, and moves when its background is dragged (the window manager moves it).
// Its rounded corners are see-through where a compositing manager runs and cut off by the
// window's shape where none does; `isCompositing()` tells the content which background to paint.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    enum class Focus { never, onShow };
    FloatingPanel(Platform &platform, double cornerRadius, Focus focus, QWidget *parent = nullptr);

    bool isCompositing() const { return m_compositing; }
    // Called for every change of the window's position, with the old and the new one.
    std::function<void(QPoint from, QPoint to)> onMoved;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateShape();

    Platform &m_platform;
    double m_cornerRadius;
    bool m_compositing = false;
};

} // namespace lumisnap
