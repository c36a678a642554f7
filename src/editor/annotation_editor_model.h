#pragma once

#include "core/capture_item.h"
#include "core/capture_types.h"
#include "core/error.h"
#include "editor/canvas_geometry.h"
#include "render/annotation_preview_cache.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace lumisnap {

// The editing state of one editor window and every rule of its input, without widgets. It edits
// the capture in place: each finished mark, text change, undo or background change is written
// straight into the item, which marks itself for rendering; Apply asks the owner to save now.
// The preview cache follows the item's redactions and background.
class AnnotationEditorModel : public QObject {
    Q_OBJECT
public:
    using ApplyHandler = std::function<void(CaptureItem &)>;
    using ErrorHandler = std::function<void(const Error &)>;

    // `presentError` shows a preview that could not be rendered (a modal alert in the program).
    AnnotationEditorModel(std::shared_ptr<CaptureItem> item, ApplyHandler onApply, ErrorHandler presentError,
                          QObject *parent = nullptr);

    CaptureItem &item() const { return *m_item; }
    AnnotationPreviewCache &previewCache() { return m_previewCache; }
    const AnnotationPreviewCache &previewCache() const { return m_previewCache; }

    AnnotationTool selectedTool() const { return m_selectedTool; }
    AnnotationColor selectedColor() const { return m_selectedColor; }
    StrokeWidth selectedWidth() const { return m_selectedWidth; }
    // The mark being dragged out; not part of the item until the drag ends.
    const std::optional<Annotation> &draft() const { return m_draft; }
    // Shown in the hint bar instead of the tool's hint.
    const std::optional<QString> &interactionNotice() const { return m_interactionNotice; }
    // The text mark being typed into.
    const std::optional<QUuid> &editingTextID() const { return m_editingTextID; }
    // That mark, while the item holds it.
    std::optional<Annotation> editingAnnotation() const;
    // The item has at least one mark.
    bool canUndo() const;
    // The hint bar's text: the notice, else the selected tool's hint.
    QString hintText() const;

    // Changing the colour or the width affects only marks made afterwards.
    void setSelectedColor(AnnotationColor color);
    void setSelectedWidth(StrokeWidth width);
    void selectTool(AnnotationTool tool);
    void toggleBackground();
    void setBackgroundStyle(CaptureBackgroundStyle style);
    // Removes the item's last mark (an empty text mark being edited goes, and nothing else).
    void undo();
    // Asks the owner to save the item now; the editor stays open.
    void apply();
    // Ends text editing; a text mark left empty (or only spaces and tabs) is removed.
    void commitTextEdit();
    // A keystroke in the text field: the edited mark's new text.
    void setEditingText(const QString &text);
    // Brings the preview up to date with the item; a failure is shown and the last raster kept.
    void refreshPreview();

    // The canvas's one drag gesture, in canvas points; a click is a drag of length zero, and the
    // press is its first change.
    void dragChanged(QPointF start, QPointF current, const CanvasGeometry &geometry);
    void dragEnded(QPointF start, QPointF end, const CanvasGeometry &geometry);

Q_SIGNALS:
    // Something the views show changed: the selection, the draft, the notice, text editing, or
    // the item's marks or background.
    void changed();
    // The text field should take keyboard focus (one main-loop turn after a text mark is placed).
    void textFieldFocusRequested();

private:
    Annotation newMark(QPointF start, QPointF end) const;
    void setAnnotations(const QList<Annotation> &annotations);
    void placeMark(QPointF at);

    std::shared_ptr<CaptureItem> m_item;
    ApplyHandler m_onApply;
    ErrorHandler m_presentError;
    AnnotationTool m_selectedTool = AnnotationTool::arrow;
    AnnotationColor m_selectedColor = AnnotationColor::red;
    StrokeWidth m_selectedWidth = StrokeWidth::medium;
    std::optional<Annotation> m_draft;
    std::optional<QString> m_interactionNotice;
    std::optional<QUuid> m_editingTextID;
    AnnotationPreviewCache m_previewCache;
};

} // namespace lumisnap
