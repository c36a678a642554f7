#include "editor/annotation_sidebar_view.h"

#include "editor/background_style_picker.h"
#include "editor/editor_style.h"
#include "editor/sidebar_controls.h"
#include "editor/tool_presentation.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lumisnap {

namespace {

class TextLabel : public QWidget {
public:
    TextLabel(const QString &text, const QFont &font, QWidget *parent)
        : QWidget(parent), m_text(text), m_font(font)
    {
        setFixedHeight(QFontMetrics(m_font).height());
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(EditorColors::from(palette()).primaryLabel);
        painter.setFont(m_font);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
};

} // namespace

// Kept whole: builds the sidebar's widgets from top to bottom, in the order they appear.
AnnotationSidebarView::AnnotationSidebarView(Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setFixedWidth(240);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    column->addWidget(new TextLabel(
        QCoreApplication::translate("lumisnap::AnnotationSidebarView", "Annotate"), headlineFont(), content));

    auto *tools = new QVBoxLayout;
    tools->setSpacing(2);
    for (AnnotationTool tool : allAnnotationTools) {
        auto *row = new ToolRowButton(tool, content);
        row->setFixedHeight(30);
        connect(row, &QAbstractButton::clicked, this, [this, tool] {
            if (m_callbacks.selectTool)
                m_callbacks.selectTool(tool);
        });
        m_toolRows << row;
        tools->addWidget(row);
    }
    column->addLayout(tools);
    column->addWidget(new Divider(Qt::Horizontal, content));

    // Colour and size, hidden for the redaction tools.
    m_styleGroup = new QWidget(content);
    auto *group = new QVBoxLayout(m_styleGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(16);
    group->addWidget(new TextLabel(QCoreApplication::translate("lumisnap::AnnotationSidebarView", "Color"),
                                   subheadlineFont(), m_styleGroup));
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(0);
    for (std::size_t i = 0; i < allAnnotationColors.size(); ++i) {
        const AnnotationColor colour = allAnnotationColors[i];
        auto *swatch = new ColorSwatchButton(colour, m_styleGroup);
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
            if (m_callbacks.selectColor)
                m_callbacks.selectColor(colour);
        });
        m_swatches << swatch;
        grid->addWidget(swatch, int(i) / 4, int(i) % 4, Qt::AlignCenter);
    }
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    group->addLayout(grid);
    group->addWidget(new TextLabel(QCoreApplication::translate("lumisnap::AnnotationSidebarView", "Size"),
                                   subheadlineFont(), m_styleGroup));
    QStringList sizes;
    for (StrokeWidth width : allStrokeWidths)
        sizes << displayName(width);
    m_size = new SegmentedControl(
        sizes,
        [this](int index) {
            if (m_callbacks.selectWidth)
                m_callbacks.selectWidth(allStrokeWidths[std::size_t(index)]);
        },
        m_styleGroup);
    m_size->setAccessibleName(QCoreApplication::translate("lumisnap::AnnotationSidebarView", "Size"));
    group->addWidget(m_size);
    group->addWidget(new Divider(Qt::Horizontal, m_styleGroup));
    column->addWidget(m_styleGroup);

    m_backgroundSwitch = new SwitchButton(
        QStringLiteral("paintpalette"),
        QCoreApplication::translate("lumisnap::AnnotationSidebarView", "Background"), content);
    connect(m_backgroundSwitch, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.toggleBackground)
            m_callbacks.toggleBackground();
    });
    column->addWidget(m_backgroundSwitch);

    m_picker = new BackgroundStylePicker(
        [this](CaptureBackgroundStyle style) {
            if (m_callbacks.selectBackgroundStyle)
                m_callbacks.selectBackgroundStyle(style);
        },
        content);
    column->addWidget(m_picker);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    outer->addWidget(new Divider(Qt::Horizontal, this));
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 12, 12, 12);
    bottom->setSpacing(0);
    m_undo = new SidebarButton(QStringLiteral("arrow.uturn.backward"),
                               QCoreApplication::translate("lumisnap::AnnotationSidebarView", "Undo"), false,
                               this);
    m_apply = new SidebarButton(
        QString(), QCoreApplication::translate("lumisnap::AnnotationSidebarView", "Apply"), true, this);
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.undo)
            m_callbacks.undo();
    });
    connect(m_apply, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.apply)
            m_callbacks.apply();
    });
    bottom->addWidget(m_undo);
    bottom->addSpacing(4);
    bottom->addStretch(1);
    bottom->addWidget(m_apply);
    outer->addLayout(bottom);

    setState(m_state);
}

void AnnotationSidebarView::setState(const State &state)
{
    m_state = state;
    for (ToolRowButton *row : m_toolRows)
        row->setChecked(row->tool() == state.selectedTool);
    for (ColorSwatchButton *swatch : m_swatches)
        swatch->setChecked(swatch->color() == state.selectedColor);
    for (std::size_t i = 0; i < allStrokeWidths.size(); ++i) {
        if (allStrokeWidths[i] == state.selectedWidth)
            m_size->setCurrentIndex(int(i));
    }
    m_styleGroup->setVisible(!isRedaction(state.selectedTool));
    m_backgroundSwitch->setOn(state.usesGradientBackground);
    m_picker->setSelection(state.backgroundStyle);
    m_picker->setVisible(state.usesGradientBackground);
    m_undo->setEnabled(state.canUndo);
}

void AnnotationSidebarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), EditorColors::from(palette()).sidebarBackground);
}

} // namespace lumisnap
