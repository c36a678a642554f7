#pragma once

#include "tray/spring.h"

#include <QAbstractButton>
#include <QColor>

namespace lumisnap {

// A round button with a symbol that grows while the pointer is over it (the card's dismiss
// button, the pinned panel's close button). Only the circle takes clicks.
class HoverScaleButton : public QAbstractButton {
    Q_OBJECT
public:
    HoverScaleButton(double diameter, QColor fill, double symbolSize, QWidget *parent = nullptr);
    HoverScaleModifier &hoverScale() { return m_hover; }
    // The circle's centre in the widget (the widget leaves room for the grown circle).
    QPointF circleCentre() const { return QRectF(rect()).center(); }
    // Fades the whole button (it still takes clicks).
    void setContentOpacity(double opacity);
    double contentOpacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    double m_diameter;
    QColor m_fill;
    double m_symbolSize;
    double m_opacity = 1.0;
    HoverScaleModifier m_hover;
};

} // namespace lumisnap
