#include "editor/sidebar_controls.h"

#include "editor/editor_style.h"
#include "editor/tool_presentation.h"
#include "render/symbols.h"
#include "render/system_font.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumisnap {

namespace {

QColor dimmed(QColor colour, bool enabled)
{
    if (!enabled)
        colour.setAlphaF(colour.alphaF() * 0.35f);
    return colour;
}

} // namespace

Divider::Divider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), EditorColors::from(palette()).separator);
}

PaintedButton::PaintedButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
}

void PaintedButton::enterEvent(QEnterEvent *event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void PaintedButton::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

// --- Tool rows --------------------------------------------------------------------------------

ToolRowButton::ToolRowButton(AnnotationTool tool, QWidget *parent) : PaintedButton(parent), m_tool(tool)
{
    setCheckable(true);
    setAutoExclusive(false);
    setText(toolTitle(tool));
    setToolTip(toolTooltip(tool));
    setAccessibleName(toolTitle(tool));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ToolRowButton::sizeHint() const
{
    return QSize(180, 30);
}

void ToolRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EditorColors colours = EditorColors::from(palette());
    const bool selected = isChecked();
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentBlue());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    } else if (isDown()) {
        QColor pressed = colours.primaryLabel;
        pressed.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressed);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QColor ink = selected ? QColor(Qt::white) : colours.primaryLabel;
    const QRectF symbol(10, (height() - 16) / 2.0, 16, 16);
    drawSymbol(painter, toolSymbol(m_tool), symbol, ink, SymbolWeight::medium);
    painter.setPen(ink);
    painter.setFont(systemFont(13, selected ? QFont::DemiBold : QFont::Normal));
    painter.drawText(QRectF(symbol.right() + 8, 0, width() - symbol.right() - 18, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- Colour swatches --------------------------------------------------------------------------

ColorSwatchButton::ColorSwatchButton(AnnotationColor color, QWidget *parent)
    : PaintedButton(parent), m_color(color)
{
    setCheckable(true);
    setToolTip(displayName(color));
    setAccessibleName(displayName(color));
    setFixedSize(30, 30);
}

QSize ColorSwatchButton::sizeHint() const
{
    return QSize(30, 30);
}

void ColorSwatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EditorColors colours = EditorColors::from(palette());
    const QPointF centre = QRectF(rect()).center();
    // The colour: 22 across, outlined in the label colour at 30 %.
    QColor edge = colours.primaryLabel;
    edge.setAlphaF(0.3f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(lumisnap::color(m_color));
    painter.drawEllipse(centre, 11, 11);
    // The selection ring: 3 further out, 2 wide, 28 across.
    if (isChecked()) {
        painter.setPen(QPen(accentBlue(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 14, 14);
    }
}

// --- Segmented control ------------------------------------------------------------------------

namespace {

class Segment : public PaintedButton {
public:
    Segment(const QString &label, QWidget *parent) : PaintedButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const EditorColors colours = EditorColors::from(palette());
        painter.setPen(colours.primaryLabel);
        painter.setFont(systemFont(11, isChecked() ? QFont::Medium : QFont::Normal));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SegmentedControl::SegmentedControl(const QStringList &labels, const std::function<void(int)> &onChoose,
                                   QWidget *parent)
    : QWidget(parent)
{
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels[i], this);
        connect(segment, &QAbstractButton::clicked, this, [this, i, onChoose] {
            setCurrentIndex(i);
            if (onChoose)
                onChoose(i);
        });
        m_segments << segment;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(22);
}

void SegmentedControl::setCurrentIndex(int index)
{
    m_current = index;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
    update();
}

QSize SegmentedControl::sizeHint() const
{
    return QSize(180, 22);
}

void SegmentedControl::resizeEvent(QResizeEvent *)
{
    const int n = int(m_segments.size());
    for (int i = 0; i < n; ++i) {
        const int left = width() * i / n;
        const int right = width() * (i + 1) / n;
        m_segments[i]->setGeometry(left, 0, right - left, height());
    }
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EditorColors colours = EditorColors::from(palette());
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colours.controlBorder, 1));
    painter.setBrush(colours.controlBackground);
    painter.drawRoundedRect(frame, 5, 5);
    const int n = int(m_segments.size());
    for (int i = 0; i < n; ++i) {
        const QRect r = m_segments[i]->geometry();
        if (i == m_current) {
            painter.setPen(QPen(colours.controlBorder, 1));
            painter.setBrush(colours.selectedSegment);
            painter.drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        } else if (i > 0 && i - 1 != m_current) {
            painter.setPen(QPen(colours.separator, 1));
            painter.drawLine(QPointF(r.left() + 0.5, 5), QPointF(r.left() + 0.5, height() - 5));
        }
    }
}

// --- Switch -----------------------------------------------------------------------------------

SwitchButton::SwitchButton(QString symbol, const QString &title, QWidget *parent)
    : PaintedButton(parent), m_symbol(std::move(symbol))
{
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SwitchButton::setOn(bool on)
{
    m_on = on;
    update();
}

QSize SwitchButton::sizeHint() const
{
    return QSize(180, 22);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EditorColors colours = EditorColors::from(palette());
    const QRectF symbol(0, (height() - 16) / 2.0, 16, 16);
    drawSymbol(painter, m_symbol, symbol, colours.primaryLabel, SymbolWeight::medium);
    painter.setPen(colours.primaryLabel);
    painter.setFont(bodyFont());
    painter.drawText(QRectF(symbol.right() + 6, 0, width() - 60, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    // The switch itself, small: 26 x 15 at the trailing edge.
    const QRectF track(width() - 27, (height() - 15) / 2.0, 26, 15);
    QColor off = colours.primaryLabel;
    off.setAlphaF(colours.dark ? 0.25f : 0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? accentBlue() : off);
    painter.drawRoundedRect(track, 7.5, 7.5);
    const double knob = 13;
    const QPointF centre(m_on ? track.right() - 1 - knob / 2 : track.left() + 1 + knob / 2,
                         track.center().y());
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, knob / 2, knob / 2);
}

// --- Buttons ----------------------------------------------------------------------------------

SidebarButton::SidebarButton(QString symbol, const QString &title, bool prominent, QWidget *parent)
    : PaintedButton(parent), m_symbol(std::move(symbol)), m_prominent(prominent)
{
    setText(title);
    setAccessibleName(title);
}

QSize SidebarButton::sizeHint() const
{
    const QFontMetrics metrics(bodyFont());
    const int symbol = m_symbol.isEmpty() ? 0 : 20;
    return QSize(metrics.horizontalAdvance(text()) + symbol + 24, 24);
}

void SidebarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EditorColors colours = EditorColors::from(palette());
    const bool enabled = isEnabled();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor face = m_prominent ? accentBlue() : colours.controlBackground;
    if (isDown())
        face = face.darker(115);
    painter.setPen(m_prominent ? Qt::NoPen : QPen(dimmed(colours.controlBorder, enabled), 1));
    painter.setBrush(dimmed(face, enabled || !m_prominent));
    painter.drawRoundedRect(frame, 6, 6);
    const QColor ink = dimmed(m_prominent ? QColor(Qt::white) : colours.primaryLabel, enabled);
    const QFontMetrics metrics(bodyFont());
    const double textWidth = metrics.horizontalAdvance(text());
    const double symbolWidth = m_symbol.isEmpty() ? 0 : 20;
    double x = (width() - textWidth - symbolWidth) / 2;
    if (!m_symbol.isEmpty()) {
        drawSymbol(painter, m_symbol, QRectF(x, (height() - 14) / 2.0, 14, 14), ink, SymbolWeight::medium);
        x += symbolWidth;
    }
    painter.setPen(ink);
    painter.setFont(bodyFont());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace lumisnap
