#include "editor/annotation_editor_view.h"

#include "editor/annotation_canvas_view.h"
#include "editor/annotation_sidebar_view.h"
#include "editor/editor_style.h"
#include "editor/sidebar_controls.h"
#include "editor/tool_presentation.h"
#include "render/symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace lumisnap {

AnnotationHintBar::AnnotationHintBar(const AnnotationEditorModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setFixedHeight(44);
}

QString AnnotationHintBar::text() const
{
    return m_model.hintText();
}

void AnnotationHintBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const EditorColors colours = EditorColors::from(palette());
    painter.fillRect(rect(), colours.barBackground);
    const QRectF symbol(16, (height() - 16) / 2.0, 16, 16);
    drawSymbol(painter, toolSymbol(m_model.selectedTool()), symbol, accentBlue(), SymbolWeight::medium);
    painter.setPen(m_model.interactionNotice() ? colours.primaryLabel : colours.secondaryLabel);
    painter.setFont(calloutFont());
    const QRectF line(symbol.right() + 8, 0, width() - symbol.right() - 8 - 16, height());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(calloutFont()).elidedText(text(), Qt::ElideRight, int(line.width())));
}

AnnotationEditorView::AnnotationEditorView(std::shared_ptr<CaptureItem> item,
                                           AnnotationEditorModel::ApplyHandler onApply,
                                           AnnotationEditorModel::ErrorHandler presentError, QWidget *parent)
    : QWidget(parent), m_model(std::move(item), std::move(onApply), std::move(presentError))
{
    setMinimumSize(820, 560);
    AnnotationSidebarView::Callbacks callbacks;
    callbacks.selectTool = [this](AnnotationTool tool) {
        m_model.selectTool(tool);
    };
    callbacks.selectColor = [this](AnnotationColor colour) {
        m_model.setSelectedColor(colour);
    };
    callbacks.selectWidth = [this](StrokeWidth width) {
        m_model.setSelectedWidth(width);
    };
    callbacks.toggleBackground = [this] {
        m_model.toggleBackground();
    };
    callbacks.selectBackgroundStyle = [this](CaptureBackgroundStyle style) {
        m_model.setBackgroundStyle(style);
    };
    callbacks.undo = [this] {
        m_model.undo();
    };
    callbacks.apply = [this] {
        m_model.apply();
    };
    m_sidebar = new AnnotationSidebarView(std::move(callbacks), this);
    m_hintBar = new AnnotationHintBar(m_model, this);
    m_canvas = new AnnotationCanvasView(m_model, this);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_hintBar);
    column->addWidget(new Divider(Qt::Horizontal, this));
    column->addWidget(m_canvas, 1);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_sidebar);
    root->addWidget(new Divider(Qt::Vertical, this));
    root->addLayout(column, 1);

    auto *undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(undo, &QShortcut::activated, this, [this] {
        if (m_model.canUndo())
            m_model.undo();
    });
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *apply = new QShortcut(QKeySequence(keys), this);
        connect(apply, &QShortcut::activated, this, [this] { m_model.apply(); });
    }
    connect(&m_model, &AnnotationEditorModel::changed, this, [this] { refresh(); });
    refresh();
}

AnnotationEditorView::~AnnotationEditorView()
{
    // The views refer to the model: they go first.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void AnnotationEditorView::refresh()
{
    const CaptureItem &item = m_model.item();
    m_sidebar->setState({m_model.selectedTool(), m_model.selectedColor(), m_model.selectedWidth(),
                         item.usesGradientBackground(), m_model.canUndo(), item.backgroundStyle()});
    m_hintBar->update();
}

} // namespace lumisnap
