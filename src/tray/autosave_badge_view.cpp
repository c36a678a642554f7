#include "tray/autosave_badge_view.h"

#include "tray/tray_style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lumisnap {

namespace {

constexpr double countdownBadgeSide = 32; // the 22-point ring padded by 5
constexpr double symbolBadgeSide = 22;
constexpr double ringSide = 22;
constexpr double ringLineWidth = 2.5;

} // namespace

AutosaveBadgeView::AutosaveBadgeView(TrayClock clock, QWidget *parent)
    : QWidget(parent), m_clock(std::move(clock))
{
    setFixedSize(int(countdownBadgeSide), int(countdownBadgeSide));
    // Smooth enough for a ring 22 points across that drains over half a minute.
    m_tick.setInterval(50);
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void AutosaveBadgeView::setBadge(const AutosaveBadge &badge, const QDateTime &scheduledAt,
                                 std::chrono::milliseconds delay)
{
    m_badge = badge;
    m_scheduledAt = scheduledAt;
    m_delay = delay;
    setToolTip(badge.toolTip);
    setVisible(badge.kind != AutosaveBadge::Kind::none);
    if (badge.kind == AutosaveBadge::Kind::countdown)
        m_tick.start();
    else
        m_tick.stop();
    update();
}

double AutosaveBadgeView::progress() const
{
    if (m_badge.kind != AutosaveBadge::Kind::countdown)
        return 0;
    return countdownFraction(m_scheduledAt, m_delay, m_clock());
}

void AutosaveBadgeView::mousePressEvent(QMouseEvent *event)
{
    // The badge lies on the thumbnail: presses belong to it.
    event->ignore();
}

void AutosaveBadgeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TrayColors colors = TrayColors::from(palette());
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.controlBackground);
    if (m_badge.kind == AutosaveBadge::Kind::countdown) {
        painter.drawEllipse(QRectF(0, 0, countdownBadgeSide, countdownBadgeSide));
        const QRectF ring((countdownBadgeSide - ringSide) / 2, (countdownBadgeSide - ringSide) / 2, ringSide,
                          ringSide);
        QColor track = colors.primaryLabel;
        track.setAlphaF(0.18f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(track, ringLineWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(ring);
        const double fraction = progress();
        if (fraction > 0) {
            // From twelve o'clock, clockwise.
            painter.setPen(QPen(accentBlue(), ringLineWidth, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
        }
        const double clockSide = 9;
        drawSymbol(
            painter, TraySymbol::clock,
            QRectF(ring.center() - QPointF(clockSide / 2, clockSide / 2), QSizeF(clockSide, clockSide)),
            colors.secondaryLabel, SymbolWeight::bold);
    } else if (m_badge.kind == AutosaveBadge::Kind::symbol) {
        painter.drawEllipse(QRectF(0, 0, symbolBadgeSide, symbolBadgeSide));
        const double side = 11;
        drawSymbol(painter, m_badge.symbol,
                   QRectF((symbolBadgeSide - side) / 2, (symbolBadgeSide - side) / 2, side, side),
                   colors.tint(m_badge.tint), SymbolWeight::bold);
    }
}

} // namespace lumisnap
