#include "scrolling/scrolling_capture_controls.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace lumisnap {

namespace {

using Phase = ScrollingCaptureModel::Phase;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// The palette's secondary text: the text colour, faded.
QColor secondaryColor(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.6);
}

QFont resized(QFont font, double delta, bool bold = false)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() + delta));
    font.setBold(bold);
    return font;
}

// A region that grows upwards and downwards: a rectangle between two vertical arrows.
QPixmap expandIcon(const QColor &color, int size, double ratio)
{
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const double s = size;
    painter.drawRoundedRect(QRectF(s * 0.18, s * 0.34, s * 0.64, s * 0.32), 2, 2);
    const double mid = s / 2;
    painter.drawLine(QPointF(mid, s * 0.04), QPointF(mid, s * 0.24));
    painter.drawPolyline(QPolygonF{{mid - 3, s * 0.04 + 3}, {mid, s * 0.04}, {mid + 3, s * 0.04 + 3}});
    painter.drawLine(QPointF(mid, s * 0.76), QPointF(mid, s * 0.96));
    painter.drawPolyline(QPolygonF{{mid - 3, s * 0.96 - 3}, {mid, s * 0.96}, {mid + 3, s * 0.96 - 3}});
    return pixmap;
}

void setProminent(QPushButton *button, bool prominent)
{
    QPalette palette = button->parentWidget() ? button->parentWidget()->palette() : button->palette();
    if (prominent) {
        palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
    }
    button->setPalette(palette);
    button->setDefault(prominent);
}

} // namespace

// --- BusyIndicator ----------------------------------------------------------------------------

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 8;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double outer = std::min(width(), height()) / 2.0 - 1;
    const QColor color = palette().color(QPalette::WindowText);
    for (int i = 0; i < 8; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (m_step - i + 8) % 8;
        QPen pen(withAlpha(color, 1.0 - age * 0.11), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const double angle = i * M_PI / 4;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * outer * 0.45, centre + direction * outer);
    }
}

// --- ToggleSwitch -----------------------------------------------------------------------------

namespace {
constexpr QSizeF trackSize{32, 18};
constexpr double labelGap = 8;
} // namespace

ToggleSwitch::ToggleSwitch(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + labelGap + trackSize.width())),
                 int(std::max<double>(metrics.height(), trackSize.height()) + 2));
}

QRectF ToggleSwitch::trackRect() const
{
    const QFontMetrics metrics(font());
    const double x = metrics.horizontalAdvance(text()) + labelGap;
    return QRectF(QPointF(x, (height() - trackSize.height()) / 2), trackSize);
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const double fade = isEnabled() ? 1.0 : 0.45;
    painter.setPen(withAlpha(pal.color(QPalette::WindowText), fade));
    painter.drawText(QRectF(0, 0, trackRect().left() - labelGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());

    const QRectF track = trackRect();
    const double radius = track.height() / 2;
    const QColor on = pal.color(QPalette::Highlight);
    const QColor off = withAlpha(pal.color(QPalette::WindowText), 0.22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(isChecked() ? on : off, fade));
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    const double knobX = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(withAlpha(QColor(Qt::white), isEnabled() ? 1.0 : 0.8));
    painter.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));
}

// --- ScrollingPreviewView ---------------------------------------------------------------------

namespace {
constexpr QSize previewFrame{96, 148};
} // namespace

ScrollingPreviewView::ScrollingPreviewView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(previewFrame);
    setAccessibleName(tr("Live preview of captured content"));
}

void ScrollingPreviewView::setImage(const QImage &image)
{
    m_image = image;
    // Reduced once here, with filtering, rather than sampled at every paint.
    const double ratio = devicePixelRatioF();
    const QSize pixels = (imageRect().size() * ratio).toSize();
    m_scaled = image.isNull() || pixels.isEmpty()
                   ? QImage()
                   : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_scaled.setDevicePixelRatio(ratio);
    update();
}

QRectF ScrollingPreviewView::imageRect() const
{
    if (m_image.isNull())
        return {};
    const QSizeF size = m_image.deviceIndependentSize().scaled(QSizeF(previewFrame), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void ScrollingPreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor text = palette().color(QPalette::WindowText);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(card, withAlpha(text, 0.06));
    if (!m_scaled.isNull())
        painter.drawImage(imageRect(), m_scaled);
    painter.setPen(QPen(withAlpha(secondaryColor(palette()), 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
}

// --- ScrollingCaptureControls -----------------------------------------------------------------

// Kept whole: builds the panel's widgets from top to bottom, in the order they appear.
ScrollingCaptureControls::ScrollingCaptureControls(ScrollingCaptureModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model)
{
    setFixedSize(440, 340);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const QFont base = font();
    const QColor secondary = secondaryColor(palette());
    const auto secondaryLabel = [&](const QString &text, const QFont &labelFont) {
        auto *label = new QLabel(text, this);
        label->setFont(labelFont);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, secondary);
        label->setPalette(p);
        return label;
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);

    // Header.
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(expandIcon(palette().color(QPalette::WindowText), 18, devicePixelRatioF()));
    auto *title = new QLabel(tr("Scrolling Capture"), this);
    title->setFont(resized(base, 1, true));
    m_busy = new BusyIndicator(this);
    header->setSpacing(6);
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_busy);
    column->addLayout(header);

    // Preview and state.
    auto *content = new QHBoxLayout;
    content->setSpacing(18);
    m_preview = new ScrollingPreviewView(this);
    content->addWidget(m_preview, 0, Qt::AlignTop);
    auto *state = new QVBoxLayout;
    state->setSpacing(10);
    m_autoScroll = new ToggleSwitch(tr("Auto-Scroll"), this);
    m_autoScroll->setToolTip(
        tr("Move the page automatically. Turn off to scroll yourself while Lumisnap captures continuously."));
    state->addWidget(m_autoScroll, 0, Qt::AlignLeft);
    m_pixels = secondaryLabel(QString(), resized(base, -1));
    state->addWidget(m_pixels);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    state->addWidget(m_status);
    m_accessibility = new QPushButton(tr("Open Accessibility Settings"), this);
    m_accessibility->setFont(resized(base, -1.5));
    state->addWidget(m_accessibility, 0, Qt::AlignLeft);
    state->addStretch(1);
    content->addLayout(state, 1);
    column->addLayout(content);

    column->addStretch(1);
    auto *note = secondaryLabel(tr("Keep fixed headers outside the selection. Keep the window in place."),
                                resized(base, -1.5));
    note->setWordWrap(true);
    column->addWidget(note);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_phaseButton = new QPushButton(this);
    m_done = new QPushButton(tr("Done"), this);
    for (QPushButton *button : {m_cancel, m_phaseButton, m_done, m_accessibility})
        button->setFocusPolicy(Qt::NoFocus); // the panel never takes the keyboard from the target
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_phaseButton);
    buttons->addWidget(m_done);
    column->addLayout(buttons);

    connect(m_autoScroll, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_model && m_model->autoScroll() != on)
            m_model->setAutoScroll(on);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->cancel();
    });
    connect(m_phaseButton, &QPushButton::clicked, this, [this] {
        if (!m_model)
            return;
        if (m_model->phase() == Phase::capturing)
            m_model->pause();
        else
            m_model->start();
    });
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->finish();
    });
    connect(m_accessibility, &QPushButton::clicked, this,
            &ScrollingCaptureControls::accessibilitySettingsRequested);

    for (auto signal : {&ScrollingCaptureModel::phaseChanged, &ScrollingCaptureModel::sectionsChanged,
                        &ScrollingCaptureModel::pixelHeightChanged, &ScrollingCaptureModel::previewChanged,
                        &ScrollingCaptureModel::needsPermissionChanged,
                        &ScrollingCaptureModel::autoScrollChanged, &ScrollingCaptureModel::statusChanged})
        connect(&model, signal, this, &ScrollingCaptureControls::refresh);
    refresh();
}

void ScrollingCaptureControls::setAccessibilityButtonOffered(bool offered)
{
    m_accessibilityOffered = offered;
    refresh();
}

void ScrollingCaptureControls::refresh()
{
    if (!m_model)
        return;
    const ScrollingCaptureModel &model = *m_model;
    const Phase phase = model.phase();
    const bool busy = phase == Phase::capturing || phase == Phase::finishing;
    m_busy->setVisible(busy);
    m_preview->setImage(model.preview());
    {
        const QSignalBlocker blocker(m_autoScroll);
        m_autoScroll->setChecked(model.autoScroll());
    }
    m_autoScroll->setEnabled(!busy);
    m_pixels->setText(tr("%n px captured", nullptr, int(model.pixelHeight())));
    m_status->setText(model.status());
    m_accessibility->setVisible(m_accessibilityOffered && model.needsPermission());

    switch (phase) {
    case Phase::capturing:
        m_phaseButton->setText(tr("Pause"));
        break;
    case Phase::ready:
        m_phaseButton->setText(tr("Start Capture"));
        break;
    case Phase::paused:
    case Phase::closed:
    case Phase::finishing:
        m_phaseButton->setText(tr("Resume"));
        break;
    }
    setProminent(m_phaseButton, phase == Phase::ready || phase == Phase::paused || phase == Phase::closed);
    m_phaseButton->setVisible(phase != Phase::finishing);
    m_done->setEnabled(phase != Phase::finishing);
}

} // namespace lumisnap
