#pragma once

#include "core/capture_item.h"
#include "editor/annotation_canvas_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace lumisnap::testing {

// A 400 x 300 capture: a light page with a green block at (100, 60)..(200, 120) and a magenta
// block at (260, 180)..(360, 260), so that a pixel shows which part of the capture it is.
inline QImage editorCapture(QSize size = QSize(400, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(235, 238, 242));
    QPainter painter(&image);
    painter.fillRect(QRect(size.width() / 4, size.height() / 5, size.width() / 4, size.height() / 5),
                     QColor(0, 160, 0));
    painter.fillRect(
        QRect(size.width() * 13 / 20, size.height() * 3 / 5, size.width() / 4, size.height() * 4 / 15),
        QColor(200, 0, 200));
    return image;
}

inline void sendMouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A drag on the canvas between two canvas points, through a few movements; a click when equal.
inline void dragOnCanvas(AnnotationCanvasView *canvas, QPointF from, QPointF to, int steps = 4)
{
    sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps && from != to; ++i)
        sendMouse(canvas, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A drag between two points given as fractions of the capture (outside 0...1: in the margins).
inline void dragOnCapture(AnnotationCanvasView *canvas, QPointF from, QPointF to, int steps = 4)
{
    const CanvasGeometry g = canvas->geometry();
    dragOnCanvas(canvas, g.canvasPoint(from), g.canvasPoint(to), steps);
}

inline int colourDistance(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace lumisnap::testing
