#include "editor/annotation_editor_model.h"

#include "editor/tool_presentation.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumisnap {

namespace {

// A mark smaller than this fraction of the image on both sides is a click, not a drag.
constexpr double kMinimumExtent = 0.005;

bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

AnnotationEditorModel::AnnotationEditorModel(std::shared_ptr<CaptureItem> item, ApplyHandler onApply,
                                             ErrorHandler presentError, QObject *parent)
    : QObject(parent), m_item(std::move(item)), m_onApply(std::move(onApply)),
      m_presentError(std::move(presentError))
{
    // The cache itself skips changes that do not touch the redactions or the background.
    auto itemChanged = [this] {
        refreshPreview();
        Q_EMIT changed();
    };
    connect(m_item.get(), &CaptureItem::annotationsChanged, this, itemChanged);
    connect(m_item.get(), &CaptureItem::usesGradientBackgroundChanged, this, itemChanged);
    connect(m_item.get(), &CaptureItem::backgroundStyleChanged, this, itemChanged);
    refreshPreview();
}

std::optional<Annotation> AnnotationEditorModel::editingAnnotation() const
{
    if (!m_editingTextID)
        return std::nullopt;
    for (const Annotation &a : m_item->annotations()) {
        if (a.id == *m_editingTextID)
            return a;
    }
    return std::nullopt;
}

bool AnnotationEditorModel::canUndo() const
{
    return !m_item->annotations().isEmpty();
}

QString AnnotationEditorModel::hintText() const
{
    if (m_interactionNotice)
        return *m_interactionNotice;
    const QList<Annotation> marks = m_item->annotations();
    const auto steps = std::count_if(marks.begin(), marks.end(),
                                     [](const Annotation &a) { return a.tool == AnnotationTool::step; });
    return toolHint(m_selectedTool, int(steps) + 1);
}

void AnnotationEditorModel::setSelectedColor(AnnotationColor color)
{
    m_selectedColor = color;
    Q_EMIT changed();
}

void AnnotationEditorModel::setSelectedWidth(StrokeWidth width)
{
    m_selectedWidth = width;
    Q_EMIT changed();
}

void AnnotationEditorModel::selectTool(AnnotationTool tool)
{
    commitTextEdit();
    m_draft.reset();
    m_interactionNotice.reset();
    m_selectedTool = tool;
    Q_EMIT changed();
}

void AnnotationEditorModel::toggleBackground()
{
    commitTextEdit();
    m_item->setUsesGradientBackground(!m_item->usesGradientBackground());
}

void AnnotationEditorModel::setBackgroundStyle(CaptureBackgroundStyle style)
{
    m_item->setBackgroundStyle(style);
}

void AnnotationEditorModel::undo()
{
    const QList<Annotation> before = m_item->annotations();
    const std::optional<QUuid> last = before.isEmpty() ? std::nullopt : std::optional(before.last().id);
    commitTextEdit();
    QList<Annotation> marks = m_item->annotations();
    marks.removeIf([&](const Annotation &a) { return last && a.id == *last; });
    setAnnotations(marks);
}

void AnnotationEditorModel::apply()
{
    commitTextEdit();
    if (m_onApply)
        m_onApply(*m_item);
}

void AnnotationEditorModel::commitTextEdit()
{
    if (!m_editingTextID)
        return;
    const QUuid id = *m_editingTextID;
    m_editingTextID.reset();
    const std::optional<Annotation> edited = [&]() -> std::optional<Annotation> {
        for (const Annotation &a : m_item->annotations())
            if (a.id == id)
                return a;
        return std::nullopt;
    }();
    if (edited && isBlank(edited->text)) {
        QList<Annotation> marks = m_item->annotations();
        marks.removeIf([&](const Annotation &a) { return a.id == id; });
        setAnnotations(marks);
    } else {
        Q_EMIT changed();
    }
}

void AnnotationEditorModel::setEditingText(const QString &text)
{
    if (!m_editingTextID)
        return;
    QList<Annotation> marks = m_item->annotations();
    for (Annotation &a : marks) {
        if (a.id == *m_editingTextID)
            a.text = text;
    }
    setAnnotations(marks);
}

void AnnotationEditorModel::refreshPreview()
{
    const Expected<void> updated =
        m_previewCache.update(m_item->baseImage, m_item->annotations(), m_item->usesGradientBackground(),
                              m_item->backgroundStyle());
    if (!updated && m_presentError)
        m_presentError(updated.error());
}

Annotation AnnotationEditorModel::newMark(QPointF start, QPointF end) const
{
    Annotation a;
    a.tool = m_selectedTool;
    a.start = start;
    a.end = end;
    a.color = m_selectedColor;
    a.width = m_selectedWidth;
    return a;
}

void AnnotationEditorModel::setAnnotations(const QList<Annotation> &annotations)
{
    // The item emits its change, which refreshes the preview and the views.
    m_item->setAnnotations(annotations);
}

void AnnotationEditorModel::dragChanged(QPointF start, QPointF current, const CanvasGeometry &geometry)
{
    if (m_editingTextID || !geometry.isOnSource(start) || isClickPlaced(m_selectedTool))
        return;
    const bool begins = !m_draft;
    m_interactionNotice.reset();
    // The draft keeps its id for the whole drag.
    Annotation draft = newMark(geometry.normalized(start), geometry.normalized(current));
    if (m_draft)
        draft.id = m_draft->id;
    m_draft = draft;
    // The redaction is rendered once, at release; its working copy is made now.
    if (begins && isRedaction(m_selectedTool))
        m_previewCache.prepareForRedaction();
    Q_EMIT changed();
}

void AnnotationEditorModel::dragEnded(QPointF start, QPointF end, const CanvasGeometry &geometry)
{
    const bool hadDraft = m_draft.has_value();
    m_draft.reset();
    if (m_editingTextID || !geometry.isOnSource(start)) {
        if (hadDraft)
            Q_EMIT changed();
        return;
    }
    if (isClickPlaced(m_selectedTool)) {
        placeMark(geometry.normalized(start));
        return;
    }
    const Annotation mark = newMark(geometry.normalized(start), geometry.normalized(end));
    const double width = std::abs(mark.end.x() - mark.start.x());
    const double height = std::abs(mark.end.y() - mark.start.y());
    if (isRedaction(mark.tool) && (width <= kMinimumExtent || height <= kMinimumExtent)) {
        m_interactionNotice = needsAreaNotice(mark.tool);
        Q_EMIT changed();
    } else if (width > kMinimumExtent || height > kMinimumExtent) {
        QList<Annotation> marks = m_item->annotations();
        marks.append(mark);
        setAnnotations(marks);
    } else {
        Q_EMIT changed();
    }
}

void AnnotationEditorModel::placeMark(QPointF at)
{
    const Annotation mark = newMark(at, at);
    if (mark.tool == AnnotationTool::text)
        m_editingTextID = mark.id;
    QList<Annotation> marks = m_item->annotations();
    marks.append(mark);
    setAnnotations(marks);
    if (mark.tool == AnnotationTool::text) {
        // The field exists once the views have seen the new state.
        QTimer::singleShot(0, this, [this, id = mark.id] {
            if (m_editingTextID == id)
                Q_EMIT textFieldFocusRequested();
        });
    }
}

} // namespace lumisnap
