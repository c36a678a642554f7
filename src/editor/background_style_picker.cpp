#include "editor/background_style_picker.h"

#include "editor/editor_style.h"
#include "render/symbols.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace lumisnap {

void fillWithStyle(QPainter &painter, const QPainterPath &shape, CaptureBackgroundStyle style)
{
    const QList<QColor> colours = gradientColors(style);
    const QRectF bounds = shape.boundingRect();
    if (colours.size() == 1) {
        painter.fillPath(shape, colours.first());
        return;
    }
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    for (qsizetype i = 0; i < colours.size(); ++i)
        gradient.setColorAt(double(i) / double(colours.size() - 1), colours[i]);
    painter.fillPath(shape, gradient);
}

namespace {

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A swatch of `style` in a rounded rectangle, outlined by the label colour at `edgeAlpha`.
void drawSwatch(QPainter &painter, const QRectF &rect, double radius, CaptureBackgroundStyle style,
                const QColor &label, float edgeAlpha)
{
    const QPainterPath shape = roundedRect(rect, radius);
    fillWithStyle(painter, shape, style);
    QColor edge = label;
    edge.setAlphaF(edgeAlpha);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// One cell of the palette: a swatch 44 high as wide as the column, its selection ring, and the
// title below.
class StyleCell : public PaintedButton {
public:
    StyleCell(CaptureBackgroundStyle style, bool selected, QWidget *parent)
        : PaintedButton(parent), m_style(style)
    {
        setCheckable(true);
        setChecked(selected);
        setToolTip(title(style));
        setAccessibleName(QCoreApplication::translate("lumisnap::BackgroundStylePicker", "%1 background")
                              .arg(title(style)));
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(3 + 44 + 3 + 5 + 14);
    }
    CaptureBackgroundStyle style() const { return m_style; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const EditorColors colours = EditorColors::from(palette());
        const QRectF ring(1, 1, width() - 2, 3 + 44 + 3 - 2);
        const QRectF swatch = ring.adjusted(3, 3, -3, -3);
        drawSwatch(painter, swatch, 8, m_style, colours.primaryLabel, 0.25f);
        if (isChecked()) {
            painter.setPen(QPen(accentBlue(), 2));
            painter.drawRoundedRect(ring, 11, 11);
        }
        painter.setPen(colours.primaryLabel);
        painter.setFont(captionFont());
        painter.drawText(QRectF(0, ring.bottom() + 1 + 5, width(), 14), Qt::AlignHCenter | Qt::AlignTop,
                         title(m_style));
    }

private:
    CaptureBackgroundStyle m_style;
};

class Header : public QWidget {
public:
    Header(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
    {
        setFixedHeight(QFontMetrics(headlineFont()).height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(EditorColors::from(palette()).primaryLabel);
        painter.setFont(headlineFont());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

BackgroundStylePalette::BackgroundStylePalette(CaptureBackgroundStyle selection,
                                               const std::function<void(CaptureBackgroundStyle)> &select,
                                               const std::function<void()> &onSelect, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QCoreApplication::translate("lumisnap::BackgroundStylePicker", "Background style"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setContentsMargins(16 + kArrow, 16, 16, 16);
    column->addWidget(
        new Header(QCoreApplication::translate("lumisnap::BackgroundStylePicker", "Background style"), this));
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(12);
    grid->setHorizontalSpacing(8);
    for (std::size_t i = 0; i < allBackgroundStyles.size(); ++i) {
        const CaptureBackgroundStyle style = allBackgroundStyles[i];
        auto *cell = new StyleCell(style, style == selection, this);
        connect(cell, &QAbstractButton::clicked, this, [select, onSelect, style] {
            if (select)
                select(style);
            if (onSelect)
                onSelect();
        });
        grid->addWidget(cell, int(i) / 2, int(i) % 2);
    }
    column->addLayout(grid);
    setFixedWidth(260 + kArrow);
    setFixedHeight(column->sizeHint().height());
}

QPainterPath BackgroundStylePalette::outline() const
{
    // A rounded body with an arrow on its leading edge, at the middle.
    QPainterPath body = roundedRect(QRectF(kArrow, 0, width() - kArrow, height()), 10);
    QPainterPath arrow;
    const double middle = height() / 2.0;
    arrow.moveTo(kArrow + 1, middle - kArrow);
    arrow.lineTo(0, middle);
    arrow.lineTo(kArrow + 1, middle + kArrow);
    arrow.closeSubpath();
    return body.united(arrow);
}

void BackgroundStylePalette::resizeEvent(QResizeEvent *)
{
    // The shape is cut out of the window, so that no corner shows without a compositor either.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

void BackgroundStylePalette::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EditorColors colours = EditorColors::from(palette());
    painter.fillRect(rect(), colours.popoverBackground);
    painter.setPen(QPen(colours.controlBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline().translated(0.5, 0.5));
}

void BackgroundStylePalette::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

BackgroundStylePicker::BackgroundStylePicker(std::function<void(CaptureBackgroundStyle)> select,
                                             QWidget *parent)
    : PaintedButton(parent), m_select(std::move(select))
{
    setToolTip(QCoreApplication::translate("lumisnap::BackgroundStylePicker", "Choose a background"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelection(CaptureBackgroundStyle::coast);
    connect(this, &QAbstractButton::clicked, this, [this] { setPresented(!isPresented()); });
}

BackgroundStylePicker::~BackgroundStylePicker()
{
    delete m_palette;
}

void BackgroundStylePicker::setSelection(CaptureBackgroundStyle style)
{
    m_selection = style;
    setAccessibleName(QCoreApplication::translate("lumisnap::BackgroundStylePicker", "Background style: %1")
                          .arg(title(style)));
    update();
}

QSize BackgroundStylePicker::sizeHint() const
{
    return QSize(180, 24 + 2 * 6);
}

void BackgroundStylePicker::setPresented(bool presented)
{
    if (presented == isPresented())
        return;
    if (!presented) {
        m_palette->close();
        return;
    }
    auto *palette = new BackgroundStylePalette(
        m_selection, m_select, [this] { setPresented(false); }, nullptr);
    palette->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    palette->setPalette(this->palette());
    // The press that closes the popover is not passed on: on this button it would open it again.
    palette->setAttribute(Qt::WA_NoMouseReplay);
    connect(palette, &BackgroundStylePalette::closed, this, [this] {
        if (m_palette)
            m_palette->deleteLater();
        m_palette = nullptr;
        update();
    });
    m_palette = palette;
    // Beside the button, the arrow at its trailing edge, kept on the button's screen.
    const QPoint anchor = mapToGlobal(QPoint(width(), height() / 2));
    QPoint topLeft(anchor.x(), anchor.y() - palette->height() / 2);
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        topLeft.setY(std::clamp(topLeft.y(), available.top(),
                                std::max(available.top(), available.bottom() - palette->height())));
    }
    palette->move(topLeft);
    palette->show();
    update();
}

void BackgroundStylePicker::hideEvent(QHideEvent *event)
{
    // Removing the picker closes its popover.
    setPresented(false);
    PaintedButton::hideEvent(event);
}

void BackgroundStylePicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EditorColors colours = EditorColors::from(palette());
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colours.controlBorder, 1));
    painter.setBrush(isDown() || isPresented() ? colours.controlBackground.darker(108)
                                               : colours.controlBackground);
    painter.drawRoundedRect(frame, 6, 6);
    // Face: swatch, title, flexible space, chevron; 6 of padding, 8 between.
    const QRectF swatch(6, (height() - 24) / 2.0, 32, 24);
    drawSwatch(painter, swatch, 5, m_selection, colours.primaryLabel, 0.2f);
    painter.setPen(colours.primaryLabel);
    painter.setFont(bodyFont());
    const double chevron = 10;
    painter.drawText(QRectF(swatch.right() + 8, 0, width() - swatch.right() - 8 - 8 - chevron - 6, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title(m_selection));
    drawSymbol(painter, QStringLiteral("chevron.down"),
               QRectF(width() - 6 - chevron, (height() - chevron) / 2.0, chevron, chevron),
               colours.primaryLabel, SymbolWeight::medium);
}

} // namespace lumisnap
