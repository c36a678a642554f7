#pragma once

#include <QRect>
#include <QWidget>

namespace lumisnap {

// The dashed border around the captured region. It lies entirely outside the region (its window is
// the region enlarged by outlineMargin), takes no input, and is shaped to its dashes, so that it
// looks the same with and without a compositing manager and never hides anything under its gaps.
// Where input shapes cannot be trusted, the border is made of several of these windows, each
// showing one `part` of it (a rectangle of the whole border's window, see outlineSides()).
class ScrollingOutlineWindow : public QWidget {
    Q_OBJECT
public:
    // `regionGeometry` is the region in Qt's coordinates; an empty `part` is the whole border.
    explicit ScrollingOutlineWindow(const QRect &regionGeometry, const QRect &part = QRect());

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The whole border's window size, and where this window's top-left corner lies in it.
    QSize wholeSize() const;
    QSize m_wholeSize;
    QPoint m_offset;
    bool m_isPart = false;
};

} // namespace lumisnap
