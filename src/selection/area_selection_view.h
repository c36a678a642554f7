#pragma once

#include "selection/selection_overlay_view.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace lumisnap {

class FrozenImageView;

// The content of one screen's overlay: the frozen picture of the screen with the selection
// overlay above it. It takes all pointer and key input; the picture and the overlay take none.
//
// A drag from a press to a release selects a rectangle; both ends are clamped to the view. A
// release selects when both sides are larger than 4 points, and cancels otherwise; Escape
// cancels. Positions are in the view's coordinates (points, origin top-left, y down).
//
// Where several overlays share one pointer grab, the grabbing view receives every pointer event;
// `inputTarget`, when set, names the view that should handle an event at a global position
// (the one under the pointer, or the one a drag started in), and the event is handed on to it.
class AreaSelectionView : public QWidget {
public:
    AreaSelectionView(const QImage &frozenImage, std::optional<QImage> frozenBitmap,
                      std::optional<QString> instruction, QWidget *parent = nullptr);
    ~AreaSelectionView() override;

    // The finished selection, in view coordinates.
    std::function<void(const QRectF &)> onSelection;
    // Escape, a release without a press, or a too small rectangle.
    std::function<void()> onCancel;
    // See the class comment; `buttonsDown` is true while a button is held.
    std::function<AreaSelectionView *(QPointF globalPosition, bool buttonsDown)> inputTarget;

    SelectionOverlayView *overlay() const { return m_overlay; }
    std::optional<QPointF> startPoint() const { return m_startPoint; }

    // The input steps, in view coordinates.
    void pointerMoved(QPointF position);
    void pressed(QPointF position);
    void dragged(QPointF position);
    void released(QPointF position);
    // The pointer went to another screen: no crosshair or loupe here.
    void pointerLeft();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The view that handles a pointer event, and the event's position in its coordinates.
    std::pair<AreaSelectionView *, QPointF> route(const QMouseEvent &event, bool buttonsDown);
    QPointF clamped(QPointF position) const;

    FrozenImageView *m_background;
    SelectionOverlayView *m_overlay;
    std::optional<QPointF> m_startPoint;
};

} // namespace lumisnap
