#pragma once

#include "editor/canvas_geometry.h"
#include "editor/downscaled_image.h"

#include <QLineEdit>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace lumisnap {

class AnnotationEditorModel;

// The field in which a text mark is typed: plain and borderless, in the mark's font and colour.
// Return ends the editing; Ctrl+Z is the editor's Undo rather than the field's own.
class AnnotationTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit AnnotationTextField(QWidget *parent = nullptr);

Q_SIGNALS:
    void undoRequested();
    void applyRequested();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The capture with its marks: the preview raster (or the base image) with a shadow, the drawn
// marks over it clipped to the screenshot, the mark being dragged, and the text field while a
// text mark is typed. Pointer input goes to the model as one drag gesture.
class AnnotationCanvasView : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationCanvasView(AnnotationEditorModel &model, QWidget *parent = nullptr);

    // The geometry at the view's current size.
    CanvasGeometry geometry() const;
    AnnotationTextField *textField() const { return m_textField; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const QImage &raster() const;
    void rasterChanged(const QRect &area);
    void syncTextField();
    // The raster as drawn: a smaller copy when it is shown smaller than its pixels.
    const QImage *displayImage(const QRectF &imageRect);
    const QImage &shadow(const QRectF &imageRect);

    AnnotationEditorModel &m_model;
    AnnotationTextField *m_textField;
    std::optional<QPointF> m_dragStart;
    DownscaledImage m_display;
    bool m_displayValid = false;
    QImage m_shadow;
    QSize m_shadowFor;
    qint64 m_shadowRaster = 0;
};

} // namespace lumisnap
