#pragma once

#include "core/capture_item.h"
#include "editor/annotation_editor_model.h"

#include <QWidget>

#include <memory>

namespace lumisnap {

class AnnotationCanvasView;
class AnnotationSidebarView;

// The hint bar above the canvas: the selected tool's symbol in the accent colour and its hint, or
// the notice of the last drag.
class AnnotationHintBar : public QWidget {
public:
    explicit AnnotationHintBar(const AnnotationEditorModel &model, QWidget *parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const AnnotationEditorModel &m_model;
};

// The content of an editor window: the sidebar, a divider, and the editing column of the hint
// bar above the canvas. Ctrl+Z is Undo (while there is something to undo) and Ctrl+Return is
// Apply.
class AnnotationEditorView : public QWidget {
public:
    AnnotationEditorView(std::shared_ptr<CaptureItem> item, AnnotationEditorModel::ApplyHandler onApply,
                         AnnotationEditorModel::ErrorHandler presentError, QWidget *parent = nullptr);
    ~AnnotationEditorView() override;

    AnnotationEditorModel &model() { return m_model; }
    AnnotationSidebarView *sidebar() const { return m_sidebar; }
    AnnotationHintBar *hintBar() const { return m_hintBar; }
    AnnotationCanvasView *canvas() const { return m_canvas; }

private:
    void refresh();

    AnnotationEditorModel m_model;
    AnnotationSidebarView *m_sidebar;
    AnnotationHintBar *m_hintBar;
    AnnotationCanvasView *m_canvas;
};

} // namespace lumisnap
