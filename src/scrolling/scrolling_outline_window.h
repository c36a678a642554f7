#pragma once

#include <QWidget>

namespace lumisnap {

// The dashed border around the captured region. It lies entirely outside the region (its window is
// the region enlarged by outlineMargin), takes no input, and is shaped to its dashes, so that it
// looks the same with and without a compositing manager and never hides anything under its gaps.
class ScrollingOutlineWindow : public QWidget {
    Q_OBJECT
public:
    // `regionGeometry` is the region in Qt's coordinates.
    explicit ScrollingOutlineWindow(const QRect &regionGeometry);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace lumisnap
