#include "tray/capture_tray_view.h"

#include "app/capture_store.h"
#include "render/gaussian_blur.h"
#include "tray/tray_layout.h"
#include "tray/tray_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace lumisnap {

namespace {

// The card's shadow: black at 0.18, blurred by 10 points, 4 points down.
constexpr double shadowBlur = 10;
constexpr double shadowOffset = 4;
constexpr double shadowOpacity = 0.18;

} // namespace

// --- TrayColumn --------------------------------------------------------------------------------

TrayColumn::TrayColumn(CaptureStore &store, TrayClock clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_clock(std::move(clock)), m_model(store), m_progress(traySpring, 1.0)
{
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &TrayColumn::rebuild);
    connect(&m_progress, &SpringAnimation::valueChanged, this, &TrayColumn::step);
    connect(&m_progress, &SpringAnimation::finished, this, &TrayColumn::settle);
    rebuild();
}

QRectF TrayColumn::restingRect(int row)
{
    using namespace trayMetrics;
    return QRectF(padding, padding + row * (cardHeight + cardSpacing), cardWidth, cardHeight);
}

double TrayColumn::contentHeight(int count)
{
    using namespace trayMetrics;
    const int n = std::max(count, 0);
    return 2 * padding + n * cardHeight + std::max(n - 1, 0) * cardSpacing;
}

QList<CaptureTrayItemView *> TrayColumn::cards() const
{
    QList<CaptureTrayItemView *> result;
    for (const Slot &slot : m_slots)
        result.append(slot.card.data());
    return result;
}

void TrayColumn::rebuild()
{
    for (Slot &slot : m_slots) {
        if (slot.card) {
            slot.card->hide();
            slot.card->deleteLater();
        }
    }
    m_slots.clear();
    m_leaving.clear();
    for (int row = 0; row < m_model.rowCount(); ++row) {
        Slot slot;
        slot.card = new CaptureTrayItemView(m_model.itemAt(row), m_store, m_clock, this);
        slot.fromY = slot.toY = restingRect(row).y();
        slot.card->move(restingRect(row).topLeft().toPoint());
        slot.card->show();
        m_slots.append(slot);
    }
    resize(int(trayMetrics::width), int(contentHeight(int(m_slots.size()))));
    m_progress.setValue(1.0);
    update();
}

void TrayColumn::rowsInserted(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        Slot slot;
        slot.card = new CaptureTrayItemView(m_model.itemAt(row), m_store, m_clock, this);
        slot.entering = true;
        slot.card->hide();
        m_slots.insert(row, slot);
    }
    startTransition();
}

void TrayColumn::rowsRemoved(int first, int last)
{
    for (int row = last; row >= first; --row) {
        Slot slot = m_slots.takeAt(row);
        if (!slot.card)
            continue;
        // The card may be running the action that removed it: it goes on the next turn.
        if (slot.card->isVisible())
            m_leaving.append({slot.card->grab(), QRectF(slot.card->geometry())});
        slot.card->hide();
        slot.card->deleteLater();
    }
    startTransition();
}

void TrayColumn::startTransition()
{
    for (int row = 0; row < m_slots.size(); ++row) {
        Slot &slot = m_slots[row];
        slot.toY = restingRect(row).y();
        if (slot.entering) {
            slot.fromY = slot.toY;
            slot.card->move(restingRect(row).topLeft().toPoint());
            if (slot.pixmap.isNull())
                slot.pixmap = slot.card->grab();
        } else if (slot.card) {
            slot.fromY = slot.card->y();
        }
    }
    const int height = int(contentHeight(int(m_slots.size())));
    // Grow at once; shrink when the cards have moved up.
    if (height > this->height())
        resize(int(trayMetrics::width), height);
    m_progress.setValue(0.0);
    m_progress.animateTo(1.0);
}

void TrayColumn::step(double progress)
{
    for (Slot &slot : m_slots) {
        if (!slot.card || slot.entering)
            continue;
        const double y = slot.fromY + (slot.toY - slot.fromY) * progress;
        slot.card->move(int(trayMetrics::padding), int(std::lround(y)));
    }
    update();
}

void TrayColumn::settle()
{
    for (int row = 0; row < m_slots.size(); ++row) {
        Slot &slot = m_slots[row];
        if (!slot.card)
            continue;
        slot.card->move(restingRect(row).topLeft().toPoint());
        slot.fromY = slot.toY;
        if (slot.entering) {
            slot.entering = false;
            slot.pixmap = QPixmap();
            slot.card->show();
        }
    }
    m_leaving.clear();
    resize(int(trayMetrics::width), int(contentHeight(int(m_slots.size()))));
    update();
}

void TrayColumn::drawShadow(QPainter &painter, const QRectF &card, double opacity)
{
    const double ratio = devicePixelRatioF();
    const double margin = shadowBlur * 2;
    if (m_shadow.isNull() || m_shadow.devicePixelRatio() != ratio) {
        const QSizeF size(trayMetrics::cardWidth + 2 * margin, trayMetrics::cardHeight + 2 * margin);
        m_shadow = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_shadow.fill(Qt::transparent);
        {
            QPainter shape(&m_shadow);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.scale(ratio, ratio);
            shape.fillPath(
                continuousRoundedRect(QRectF(margin, margin, trayMetrics::cardWidth, trayMetrics::cardHeight),
                                      trayMetrics::cardCornerRadius),
                QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
        }
        gaussianBlur(m_shadow, shadowBlur / 2 * ratio);
        m_shadow.setDevicePixelRatio(ratio);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    const QRectF target(card.left() - margin, card.top() - margin + shadowOffset, card.width() + 2 * margin,
                        card.height() + 2 * margin);
    painter.drawImage(target, m_shadow);
    painter.restore();
}

void TrayColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double p = std::clamp(m_progress.value(), 0.0, 1.0);
    // Resting and moving cards draw themselves; their shadows go underneath.
    for (const Slot &slot : m_slots) {
        if (slot.card && !slot.entering)
            drawShadow(painter, QRectF(slot.card->geometry()), 1.0);
    }
    auto drawScaled = [&](const QPixmap &pixmap, const QRectF &rect, double scale, double opacity) {
        const QPointF centre = rect.center();
        const QRectF scaled(centre.x() - rect.width() * scale / 2, centre.y() - rect.height() * scale / 2,
                            rect.width() * scale, rect.height() * scale);
        drawShadow(painter, scaled, opacity);
        painter.save();
        painter.setOpacity(opacity);
        painter.drawPixmap(scaled, pixmap, QRectF(pixmap.rect()));
        painter.restore();
    };
    // Cards coming in grow from 0.85 and fade in; cards going out shrink to 0.9 and fade out.
    for (int row = 0; row < m_slots.size(); ++row) {
        const Slot &slot = m_slots.at(row);
        if (slot.entering && !slot.pixmap.isNull())
            drawScaled(slot.pixmap, restingRect(row), 0.85 + 0.15 * m_progress.value(), p);
    }
    for (const Leaving &leaving : m_leaving)
        drawScaled(leaving.pixmap, leaving.rect, 1.0 - 0.1 * m_progress.value(), 1.0 - p);
}

// --- CaptureTrayView ---------------------------------------------------------------------------

CaptureTrayView::CaptureTrayView(CaptureStore &store, TrayClock clock, QWidget *parent) : QWidget(parent)
{
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setAutoFillBackground(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_column = new TrayColumn(store, std::move(clock));
    m_scrollArea->setWidget(m_column);
    // The scroll area fills the widget it is given; the panel's background shows through.
    m_column->setAutoFillBackground(false);
}

void CaptureTrayView::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    update();
}

void CaptureTrayView::resizeEvent(QResizeEvent *)
{
    m_scrollArea->setGeometry(rect());
}

void CaptureTrayView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TrayColors colors = TrayColors::from(palette());
    const QRectF area(rect());
    painter.fillPath(continuousRoundedRect(area, trayMetrics::cornerRadius),
                     m_translucent ? colors.material : colors.opaqueBackground);
    painter.setPen(QPen(hairlineColor(), 1));
    painter.drawPath(
        continuousRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), trayMetrics::cornerRadius - 0.5));
}

} // namespace lumisnap
