#pragma once

#include "selection/selection_overlay_layout.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <optional>

namespace lumisnap {

// The drawing layer above a frozen screen picture: the dimming outside the selection, the
// selection's outline with corner brackets and a size badge, a crosshair through the pointer, a
// magnifying loupe with the hex colour of the pixel under the pointer, and an optional line of
// instructions near the top. Takes no input; its owner sets the pointer and the selection.
//
// A change repaints only what differs between the two states: the outlines, badges, loupes and
// crosshairs of both, and the area whose dimming changes.
class SelectionOverlayView : public QWidget {
public:
    // `frozenBitmap`: the frozen picture's pixels, read by the loupe and its colour readout; none
    // (or a null image) draws neither.
    SelectionOverlayView(std::optional<QImage> frozenBitmap, std::optional<QString> instruction,
                         QWidget *parent = nullptr);

    std::optional<QPointF> cursorPoint() const { return m_cursorPoint; }
    std::optional<QRectF> selection() const { return m_selection; }
    const std::optional<QString> &instruction() const { return m_instruction; }

    // Sets the pointer (view coordinates) and the selection (non-negative size), and repaints
    // what changed.
    void setState(std::optional<QPointF> cursorPoint, std::optional<QRectF> selection);

    // Where the parts of the current state go.
    overlay::OverlayFrame frame() const;

    static QFont badgeFont();
    static QFont readoutFont();
    static QFont instructionFont();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawSelection(QPainter &painter, const QRectF &selection, const QRectF &badge) const;
    void drawLoupe(QPainter &painter, QPointF cursor, const QRectF &loupe, const QRectF &readout) const;

    std::optional<QPointF> m_cursorPoint;
    std::optional<QRectF> m_selection;
    std::optional<QImage> m_frozenBitmap;
    std::optional<QString> m_instruction;
};

} // namespace lumisnap
